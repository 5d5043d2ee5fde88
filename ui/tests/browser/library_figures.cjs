// Figures for the Notes and Documents pages, in Debian's Chromium against
// the real `lumra-ai --headless` on a fresh data folder. A driver, not a
// test: it prints what it measured.
//   writes per scripted minute of typing (bursts with pauses; aim: one per pause)
//   200 notes: time until all cards are drawn, and a search keystroke
//   5,000 documents: time until all are listed, and a search keystroke
// Run: test_support/shared/in_netns.sh node ui/tests/browser/library_figures.cjs
//   with LUMRA_APP_BINARY set (LUMRA_FIGURES_MINUTE_MS shortens the typing).
"use strict";
const { startApp, stopAppGently, launchBrowser, openTab } = require("./harness.cjs");

const WAIT = { timeout: 120000 };

// Runs many commands from inside the page, a few at a time.
function bulk(page, cmd, argsList) {
  return page.evaluate(
    async ({ cmd, argsList }) => {
      const queue = [...argsList];
      const worker = async () => {
        while (queue.length) await window.__LUMRA_IPC__.invoke(cmd, queue.shift());
      };
      await Promise.all(Array.from({ length: 8 }, worker));
    },
    { cmd, argsList },
  );
}

// Milliseconds from the navigation's start until `count` elements match.
async function timeUntil(page, selector, count, start) {
  await start();
  return page.evaluate(
    ({ selector, count }) =>
      new Promise((resolve) => {
        const tick = () => {
          if (document.querySelectorAll(selector).length === count) resolve(performance.now());
          else requestAnimationFrame(tick);
        };
        tick();
      }),
    { selector, count },
  );
}

// One keystroke into a search field until the next frame after the list changed.
async function searchKeystroke(page, field, text, selector, expected) {
  await page.fill(field, "");
  await page.waitForTimeout(300);
  return page.evaluate(
    ({ field, text, selector, expected }) =>
      new Promise((resolve) => {
        const input = document.querySelector(field);
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        const t0 = performance.now();
        setter.call(input, text);
        input.dispatchEvent(new Event("input", { bubbles: true }));
        const tick = () => {
          if (document.querySelectorAll(selector).length === expected) requestAnimationFrame(() => resolve(performance.now() - t0));
          else requestAnimationFrame(tick);
        };
        tick();
      }),
    { field, text, selector, expected },
  );
}

(async () => {
  const app = await startApp({}, { withModel: false });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const out = {};
  try {
    const page = await openTab(context, app, "notes");
    await page.getByText("No notes yet").waitFor(WAIT);

    // Writes per scripted minute: bursts of typing (a key every 80 ms for
    // 3 s), then a 2 s pause; every write is counted.
    const minute = Number(process.env.LUMRA_FIGURES_MINUTE_MS || 60000);
    const writes = [];
    page.on("request", (req) => {
      if (req.url().endsWith("/ipc/update_note")) writes.push(Date.now());
    });
    await page.getByRole("button", { name: "New Note" }).first().click();
    await page.waitForFunction(() => document.querySelector(".notes-editor__content")?.getAttribute("contenteditable") === "true");
    await page.locator(".notes-editor__content").click();
    writes.length = 0;
    const t0 = Date.now();
    let pauses = 0;
    let keys = 0;
    while (Date.now() - t0 < minute) {
      const burstEnd = Date.now() + 3000;
      while (Date.now() < burstEnd) {
        await page.keyboard.type(String.fromCharCode(97 + (keys++ % 26)));
        await page.waitForTimeout(80);
      }
      await page.waitForTimeout(2000);
      pauses++;
    }
    await page.waitForTimeout(1200);
    out.typing = { minuteMs: minute, keys, pauses, writes: writes.length };
    await page.getByRole("button", { name: "Back to notes" }).click();

    // 200 notes.
    const body = "<p>" + "A sentence of a note that is long enough to be cut on its card. ".repeat(5) + "</p>";
    await bulk(page, "create_note", Array.from({ length: 200 }, (_, i) => ({ title: `Note ${i}`, content: body + `<p>tag${i}</p>` })));
    out.notesRender = await timeUntil(page, ".notes-card", 200, () => page.reload());
    // The first search reads the notes whole (the list holds previews; the words are past them).
    out.notesSearchFirst = await searchKeystroke(page, 'input[aria-label="Search notes"]', "tag19", ".notes-card", 11);
    out.notesSearchAgain = await searchKeystroke(page, 'input[aria-label="Search notes"]', "tag18", ".notes-card", 11);
    await page.fill('input[aria-label="Search notes"]', "");
    await page.waitForFunction(() => document.querySelectorAll(".notes-card").length === 200);
    out.notesToListView = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const t0 = performance.now();
          document.querySelector('button[aria-label="List view"]').click();
          const tick = () => (document.querySelectorAll(".notes-row").length === 200 ? requestAnimationFrame(() => resolve(performance.now() - t0)) : requestAnimationFrame(tick));
          tick();
        }),
    );

    // 5,000 documents.
    await page.goto(`${app.url}documents`);
    await page.locator(".docs-library__controls").waitFor(WAIT);
    const made = Date.now();
    await bulk(page, "create_document", Array.from({ length: 5000 }, (_, i) => ({ title: `Report ${i}`, docType: i % 2 ? "research_paper" : "document", content: "" })));
    out.documentsCreateMs = Date.now() - made;
    out.documentsRender = await timeUntil(page, ".docs-card", 5000, () => page.reload());
    out.documentsEmptyPageReady = await timeUntil(page, ".docs-library__controls", 1, () => page.goto(`${app.url}settings`).then(() => page.goto(`${app.url}documents`)));
    await page.waitForFunction(() => document.querySelectorAll(".docs-card").length === 5000, null, WAIT);
    out.documentsSearch = await searchKeystroke(page, 'input[aria-label="Search documents"]', "Report 499", ".docs-card", 11);
    await page.getByRole("button", { name: "List view" }).click();
    out.documentsListSearch = await searchKeystroke(page, 'input[aria-label="Search documents"]', "Report 12", ".docs-list-item", 111);
    console.log(JSON.stringify(out, null, 2));
  } finally {
    await browser.close();
    await stopAppGently(app);
  }
})().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
