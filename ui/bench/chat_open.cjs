// Opening a long stored conversation on the chat page, against the real
// `lumra-ai --headless` in Debian's Chromium: the time from Open in the
// Session Log to the last screen drawn (its last message shown at the
// list's end and nothing moving for two frames), the elements the list
// holds, and the frame times while scrolling up through it, also from the
// top of what is loaded while older messages come in. The time is
// split at the arrival of the stored messages, so the page's own part
// shows apart from the backend's.
//   LUMRA_APP_BINARY=build/app/src/main/lumra-ai npm run bench:chat-open [-- runs messages]
"use strict";
const { startApp, launchBrowser, openTab } = require("../tests/browser/harness.cjs");
const { seedConversation } = require("../tests/browser/seed_conversation.cjs");

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const pick = (xs, q) => sorted(xs)[Math.min(xs.length - 1, Math.floor(q * xs.length))];
const spread = (xs, digits = 1) =>
  `median ${pick(xs, 0.5).toFixed(digits)} (min ${Math.min(...xs).toFixed(digits)}, max ${Math.max(...xs).toFixed(digits)})`;

// In the page: clicks Open and waits, frame by frame, until the list rests at its end with the last message drawn.
function openAndSettle(lastId) {
  return new Promise((resolve, reject) => {
    const open = [...document.querySelectorAll(".session-log button")].find((b) => b.textContent.trim() === "Open");
    if (!open) return reject(new Error("no Open button"));
    const start = performance.now();
    open.click();
    let settledAt = 0;
    let calm = 0;
    let lastTop = -1;
    let lastHeight = -1;
    const deadline = start + 30000;
    const frame = (now) => {
      const list = document.querySelector(".chat-messages");
      const last = list?.querySelector(`[data-message-id="${lastId}"]`);
      // At the end give or take the rounding of measured heights: fractional
      // pixels add up over the drawn rows, and a list may rest 2 px short.
      const atEnd = list && list.scrollHeight - list.scrollTop - list.clientHeight < 5;
      const shown = last && last.getBoundingClientRect().bottom <= list.getBoundingClientRect().bottom + 1;
      if (list && last && atEnd && shown && list.scrollTop === lastTop && list.scrollHeight === lastHeight) {
        if (calm === 0) settledAt = now;
        if (++calm >= 2) {
          // The stored messages' answer: the whole list, or the window a long conversation opens with.
          const answer = performance
            .getEntriesByType("resource")
            .filter((r) => /get_conversation_(messages|window)/.test(r.name) && r.startTime >= start)
            .shift();
          return resolve({ total: settledAt - start, command: answer ? answer.responseEnd - start : NaN, page: answer ? settledAt - answer.responseEnd : NaN });
        }
      } else calm = 0;
      lastTop = list ? list.scrollTop : -1;
      lastHeight = list ? list.scrollHeight : -1;
      if (now > deadline) {
        const where = list ? { fromEnd: list.scrollHeight - list.scrollTop - list.clientHeight, drawn: Boolean(last), shown: Boolean(shown) } : null;
        return reject(new Error(`the conversation never came to rest at its end: ${JSON.stringify(where)}`));
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

// In the page: scrolls up `step` px every frame for `frames` frames; the intervals between frames.
function scrollFrames({ step, frames }) {
  return new Promise((resolve) => {
    const list = document.querySelector(".chat-messages");
    const gaps = [];
    let before = 0;
    let left = frames;
    const frame = (now) => {
      if (before) gaps.push(now - before);
      before = now;
      list.scrollTop -= step;
      if (--left > 0) requestAnimationFrame(frame);
      else resolve(gaps);
    };
    requestAnimationFrame(frame);
  });
}

(async () => {
  const runs = Number(process.argv[2] || 5);
  const count = Number(process.argv[3] || 10000);
  const app = await startApp();
  const browser = await launchBrowser();
  const opened = [];
  const command = [];
  const drawn = [];
  const nodes = [];
  const rows = [];
  const p95s = [];
  const worst = [];
  const pagingP95s = [];
  const pagingWorst = [];
  try {
    const seeded = seedConversation(app, { count });
    const lastId = `${seeded.id}-m${count - 1}`;
    for (let run = 0; run < runs; run++) {
      // A fresh context each time: nothing kept from the previous run.
      const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
      const page = await openTab(context, app, "chat");
      await page.waitForSelector(".chat-empty, .startup-overlay, .chat-page", { timeout: 30000 });
      await page.click('button[aria-label="Open session log"]');
      const row = page.locator(".session-log .panel__item").filter({ hasText: seeded.title });
      await row.click();
      await page.locator(".session-log").getByRole("button", { name: "Open" }).waitFor();
      const times = await page.evaluate(openAndSettle, lastId);
      opened.push(times.total);
      command.push(times.command);
      drawn.push(times.page);
      const counted = await page.evaluate(() => ({
        nodes: document.querySelectorAll(".chat-messages *").length,
        rows: document.querySelectorAll(".chat-messages .chat-message").length,
      }));
      nodes.push(counted.nodes);
      rows.push(counted.rows);
      const gaps = await page.evaluate(scrollFrames, { step: 120, frames: 240 });
      p95s.push(pick(gaps, 0.95));
      worst.push(Math.max(...gaps));
      await page.evaluate(() => (document.querySelector(".chat-messages").scrollTop = 4000));
      const paging = await page.evaluate(scrollFrames, { step: 120, frames: 120 });
      pagingP95s.push(pick(paging, 0.95));
      pagingWorst.push(Math.max(...paging));
      await context.close();
    }
  } finally {
    await browser.close();
    app.stop();
  }
  console.log(`a conversation of ${count} messages, ${runs} runs`);
  console.log(`  Open to the last screen drawn: ${spread(opened, 0)} ms`);
  console.log(`    of which the stored messages' command until its answer arrived: ${spread(command, 0)} ms`);
  console.log(`    and the page, from the answer to the last screen drawn: ${spread(drawn, 0)} ms`);
  console.log(`  elements in the message list: ${spread(nodes, 0)}; messages drawn: ${spread(rows, 0)}`);
  console.log(`  scrolling up 120 px a frame, p95 frame interval: ${spread(p95s)} ms; worst frame: ${spread(worst)} ms`);
  console.log(`  the same from 4,000 px below the top of what is loaded: p95 ${spread(pagingP95s)} ms; worst frame: ${spread(pagingWorst)} ms`);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
