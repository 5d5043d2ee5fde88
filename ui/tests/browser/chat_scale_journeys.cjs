// A conversation of 10,000 stored messages on the chat page, walked as a
// user would in Debian's Chromium against the real `lumra-ai --headless`,
// with the stand-in model server as `llama-server` and the real relay,
// inside a private network (the model ports are fixed). The list loads the
// newest messages and older ones as the reader scrolls up, draws a bounded
// number of elements, keeps the reader's place, follows a streaming answer
// at its end, and finds and copies text of messages that are not drawn.
//   LUMRA_STANDIN     the stand-in model server
//   LUMRA_BLOCKRELAY  the relay
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");

const { startApp, launchBrowser, openTab, results, setDiagnose, check, shot, runJourneys, standInModelEnv } = require("./harness.cjs");
const { seedConversation, userText, answerWord } = require("./seed_conversation.cjs");

const WAIT = { timeout: 30000 };
const COUNT = 10000;
// The list's elements stay under this however long the conversation.
const MAX_ELEMENTS = 3000;

function standin(method, route) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port: 8090, method, path: route }, (res) => {
      let body = "";
      res.on("data", (c) => (body += c));
      res.on("end", () => resolve({ status: res.statusCode, body }));
    });
    req.on("error", reject);
    req.end();
  });
}
const openGate = (name) => standin("POST", `/_standin/gates/${name}`);

const FIRST = "The first part of a long answer arrives while you are at the end of the conversation, and it runs on for a while. ";
const SECOND = "The second part arrives while you read further up, and it must not move what you are reading. ";
const THIRD = "The third part arrives after you came back to the end. LASTWORDS";

function script() {
  return {
    replies: [{ steps: [{ delta: FIRST }, { gate: "g1" }, { delta: SECOND }, { gate: "g2" }, { delta: THIRD }], when: { stream: true, contains: "QJLONG" } }],
    default: { text: "ok" },
  };
}

const frames = (page, n = 2) =>
  page.evaluate((n) => new Promise((r) => { const step = (k) => (k === 0 ? r() : requestAnimationFrame(() => step(k - 1))); step(n); }), n);

// Where the list stands: elements, distance from its end, and the first message in view with its offset from the list's top.
const where = (page) =>
  page.evaluate(() => {
    const list = document.querySelector(".chat-messages");
    const top = list.getBoundingClientRect().top;
    const first = [...list.querySelectorAll(".chat-message")].find((m) => m.getBoundingClientRect().bottom > top + 1);
    return {
      elements: list.querySelectorAll("*").length,
      messages: list.querySelectorAll(".chat-message").length,
      fromEnd: list.scrollHeight - list.scrollTop - list.clientHeight,
      anchor: first ? first.dataset.messageId : null,
      offset: first ? first.getBoundingClientRect().top - top : 0,
    };
  });

async function waitText(page, fragment) {
  await page.waitForFunction((f) => [...document.querySelectorAll(".chat-message")].some((m) => m.textContent.includes(f)), fragment, WAIT);
}

// Waits until the list has rested for a few frames (heights measured, nothing moving).
async function settle(page) {
  let before = null;
  for (let i = 0; i < 50; i++) {
    await frames(page, 3);
    const now = await where(page);
    if (before && now.anchor === before.anchor && Math.abs(now.offset - before.offset) < 1 && now.fromEnd === before.fromEnd) return now;
    before = now;
  }
  throw new Error("the list never came to rest");
}

runJourneys(async () => {
  if (!process.env.LUMRA_TEST_PRIVATE_NET) {
    console.log("ok - long conversation journeys # SKIP needs a private network namespace (unshare)");
    results.skipped++;
    return;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-chat-scale-"));
  const scriptPath = path.join(work, "script.json");
  fs.writeFileSync(scriptPath, JSON.stringify(script()));
  const app = await startApp(standInModelEnv(scriptPath));
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  try {
    const seeded = seedConversation(app, { count: COUNT });
    const page = await openTab(context, app, "chat");
    setDiagnose(async () => JSON.stringify(await where(page).catch((e) => String(e))));
    await page.getByText("How can I help?").waitFor({ timeout: 40000 });

    await check("a 10,000-message conversation opens at its end and draws a bounded number of elements", async () => {
      await page.click('button[aria-label="Open session log"]');
      const row = page.locator(".session-log .panel__item").filter({ hasText: seeded.title });
      await row.click();
      await row.getByRole("button", { name: "Open" }).click();
      // The stored messages come in one answer; on a loaded machine that takes a while.
      await page.locator(".chat-message", { hasText: answerWord(COUNT - 1) }).waitFor({ timeout: 120000 });
      const at = await settle(page);
      // At the end, give or take the rounding of measured heights (fractional
      // pixels add up over the drawn rows; one run came to rest 2 px short).
      assert.ok(at.fromEnd < 5, JSON.stringify(at));
      assert.ok(at.elements < MAX_ELEMENTS, JSON.stringify(at));
      assert.ok(at.messages >= 3 && at.messages < 60, JSON.stringify(at));
      await shot(page, "chat-long-end");
    });

    await check("scrolling up brings older messages in above, page after page, and the reader's place stays put", async () => {
      for (let i = 0; i < 30; i++) await page.mouse.wheel(0, -400), await frames(page, 1);
      await page.mouse.move(640, 400);
      const list = page.locator(".chat-messages");
      // Each page of older messages is held on its way, so the view at the top of what is loaded can be
      // taken before it lands: then the message there must stay where it stood.
      const held = [];
      await page.route("**/ipc/get_conversation_window", (route) => held.push(route));
      const index = (id) => Number(String(id).split("-m").pop());
      let mid = null;
      try {
        for (let pages = 0; pages < 60; pages++) {
          await list.evaluate((el) => (el.scrollTop = 0));
          for (let i = 0; i < 200 && held.length === 0; i++) await frames(page, 1);
          assert.equal(held.length, 1, "one page of older messages asked for");
          const before = await settle(page);
          await held.shift().continue();
          await page.waitForFunction(() => document.querySelector(".chat-messages").scrollTop > 1000, null, WAIT);
          mid = await settle(page);
          assert.equal(mid.anchor, before.anchor, JSON.stringify({ before, mid }));
          // Give or take the rounding of the measured heights of the rows drawn above it.
          assert.ok(Math.abs(mid.offset - before.offset) < 5, JSON.stringify({ before, mid }));
          assert.ok(mid.elements < MAX_ELEMENTS, JSON.stringify(mid));
          if (index(mid.anchor) < COUNT / 2) break;
        }
      } finally {
        await page.unroute("**/ipc/get_conversation_window");
        for (const route of held.splice(0)) await route.continue();
      }
      assert.ok(index(mid.anchor) > COUNT / 4 && index(mid.anchor) < COUNT / 2, JSON.stringify(mid));
      // Reading on: small steps move the view by what was scrolled, whatever the heights measured meanwhile.
      for (let i = 0; i < 5; i++) {
        const before = await settle(page);
        await list.evaluate((el) => (el.scrollTop -= 150));
        const after = await settle(page);
        if (after.anchor === before.anchor) assert.ok(Math.abs(after.offset - before.offset - 150) < 3, JSON.stringify({ before, after }));
        assert.ok(after.elements < MAX_ELEMENTS);
      }
      await shot(page, "chat-long-middle");
    });

    await check("an answer streams at the end; a reader who scrolled up keeps their place; back at the end the list follows", async () => {
      await page.locator(".chat-messages").evaluate((el) => (el.scrollTop = el.scrollHeight));
      await settle(page);
      const composer = page.getByRole("textbox", { name: "Message" });
      await composer.fill("Tell me the whole story QJLONG");
      await composer.press("Enter");
      await waitText(page, "The first part of a long answer");
      let at = await settle(page);
      assert.ok(at.fromEnd < 2, `following the end: ${JSON.stringify(at)}`);
      await page.mouse.move(640, 400);
      await page.mouse.wheel(0, -500);
      const reading = await settle(page);
      assert.ok(reading.fromEnd > 300, JSON.stringify(reading));
      await openGate("g1");
      await waitText(page, "The second part arrives");
      at = await settle(page);
      assert.equal(at.anchor, reading.anchor, JSON.stringify({ reading, at }));
      assert.ok(Math.abs(at.offset - reading.offset) < 2, JSON.stringify({ reading, at }));
      await page.locator(".chat-messages").evaluate((el) => (el.scrollTop = el.scrollHeight));
      await settle(page);
      await openGate("g2");
      await waitText(page, "LASTWORDS");
      await page.getByRole("button", { name: "Send message" }).waitFor(WAIT);
      at = await settle(page);
      assert.ok(at.fromEnd < 2, JSON.stringify(at));
      const shown = await page.evaluate(() => {
        const list = document.querySelector(".chat-messages").getBoundingClientRect();
        const last = [...document.querySelectorAll(".chat-message")].pop().getBoundingClientRect();
        return last.bottom <= list.bottom + 1 && last.bottom > list.top;
      });
      assert.ok(shown, "the answer's end is in view");
    });

    await check("Ctrl+F finds a message far up that is not drawn, brings it into view and steps through matches", async () => {
      await page.locator(".chat-messages").click({ position: { x: 20, y: 20 } });
      await page.keyboard.press("Control+F");
      const box = page.getByRole("searchbox", { name: "Find in conversation" });
      await box.waitFor(WAIT);
      const target = userText(1234);
      assert.equal(await page.locator(".chat-message", { hasText: target }).count(), 0, "not drawn before the search");
      await box.fill(target);
      await page.locator(".chat-row--found .chat-message", { hasText: target }).waitFor(WAIT);
      assert.equal(await page.locator(".chat-find__count").textContent(), "1 of 1");
      const seen = await page.locator(".chat-row--found").evaluate((row) => {
        const list = document.querySelector(".chat-messages").getBoundingClientRect();
        const r = row.getBoundingClientRect();
        return r.bottom > list.top && r.top < list.bottom;
      });
      assert.ok(seen, "the found message is in view");
      // Every question names "of the plan?": one match per user message, stepped from the one in view.
      await box.fill("of the plan?");
      await page.locator(".chat-find__count").filter({ hasText: `of ${COUNT / 2}` }).waitFor(WAIT);
      const first = await page.locator(".chat-find__count").textContent();
      await box.press("Enter");
      const n = Number(first.split(" ")[0]);
      await page.locator(".chat-find__count").filter({ hasText: `${(n % (COUNT / 2)) + 1} of ${COUNT / 2}` }).waitFor(WAIT);
      await box.press("Escape");
      assert.equal(await box.count(), 0);
      const at = await where(page);
      assert.ok(at.elements < MAX_ELEMENTS, JSON.stringify(at));
    });

    await check("a selection from one message to another far below copies every message between, drawn or not", async () => {
      await page.keyboard.press("Control+F");
      const box = page.getByRole("searchbox", { name: "Find in conversation" });
      await box.fill(userText(2000));
      const start = page.locator(".chat-message", { hasText: userText(2000) }).locator(".chat-message__text");
      await page.locator(".chat-row--found").filter({ has: start }).waitFor(WAIT);
      await box.press("Escape");
      await start.click({ position: { x: 2, y: 5 } });
      for (let i = 0; i < 12; i++) await page.mouse.wheel(0, 700), await frames(page, 2);
      const end = page.locator(".chat-message", { hasText: userText(2040) }).locator(".chat-message__text");
      for (let i = 0; i < 40 && (await end.count()) === 0; i++) await page.mouse.wheel(0, 300), await frames(page, 2);
      await end.click({ modifiers: ["Shift"] });
      await frames(page);
      assert.equal(await page.locator(".chat-message", { hasText: userText(2000) }).count(), 1, "the selection's start stays drawn");
      const copied = await page.evaluate(() => {
        let text = null;
        const grab = (e) => (text = e.clipboardData.getData("text/plain"));
        document.addEventListener("copy", grab);
        document.execCommand("copy");
        document.removeEventListener("copy", grab);
        return text;
      });
      assert.ok(copied && copied.startsWith("Question 2000"), String(copied).slice(0, 200));
      for (let i = 2001; i < 2040; i += 2) assert.ok(copied.includes(answerWord(i)), `${answerWord(i)} in the copy`);
      for (let i = 2002; i < 2040; i += 2) assert.ok(copied.includes(userText(i)), `${userText(i)} in the copy`);
      await page.evaluate(() => document.getSelection().removeAllRanges());
    });
  } finally {
    await browser.close();
    app.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
