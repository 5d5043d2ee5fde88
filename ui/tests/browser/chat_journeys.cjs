// The chat walked as a user would, in Debian's Chromium against the real
// `lumra-ai --headless` with the real relay and the stand-in model server
// as `llama-server`, inside a private network (the model ports are fixed).
// The stand-in answers each question from a script keyed by a word in it;
// gates hold a streamed answer until the test opens them.
// Screenshots go to LUMRA_SCREENSHOT_DIR when it is set.
//   LUMRA_STANDIN     the stand-in model server
//   LUMRA_BLOCKRELAY  the relay
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");

const {
  startApp, launchBrowser, openTab, invoke, results, setDiagnose, check, shot, setTheme,
  runJourneys,
  standInModelEnv,
} = require("./harness.cjs");

const WAIT = { timeout: 20000 };

setDiagnose(async () => "");

async function shotBoth(page, name) {
  await shot(page, `${name}-light`);
  await setTheme(page, "dark");
  await shot(page, `${name}-dark`);
  await setTheme(page, "light");
}

// The stand-in's control routes on the model port.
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
async function waitForStandin(event, count = 1, gate = "") {
  const res = await standin("GET", `/_standin/wait?event=${event}&count=${count}&gate=${gate}&timeout_ms=15000`);
  assert.equal(res.status, 200, `stand-in never logged ${count} × ${event} ${gate}`);
}
async function streamedBodies() {
  const res = await standin("GET", "/_standin/log");
  return JSON.parse(res.body).events.filter((e) => e.event === "request" && e.stream === true).map((e) => e.body);
}

const toolCall = (name, args) => `<tool_call>\n${JSON.stringify({ name, arguments: args })}\n`;
const streamed = (key, reply) => ({ ...reply, when: { stream: true, contains: key } });

// Three sentences long enough to pass the backend's 64-byte hold-back.
const ALPHA = "Alpha part: the first sentence of this answer describes the harbour and its old stone walls. ";
const BETA = "Beta part: the second sentence follows the river upstream past two bridges and a market. ";
const GAMMA = "Gamma part: the last sentence ends the walk at the hill with a view over the whole city.";
const STOP_SHOWN = "This answer starts normally and keeps going for a while, so that the first part is shown before the pause. ";
const HOSTILE =
  'Here is <b>markup</b>, <script>window.__ran = 1</script> and <img src="x" onerror="window.__ran = 2"> ' +
  "with [Run me](javascript:window.__ran=3), [Open this](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==), " +
  "[Jump away](lumra://localhost/notes) plus [Go home](/notes) and that is all.";
const DIAGRAM = "flowchart TD\n  A[Ask a question] --> B{Search the web}\n  B --> C[Read the sources]\n  C --> D[Answer]";
const RESULTS = (base) => `<!DOCTYPE html><html><body><div class="results">
${["Lyon travel guide", "Old town walks", "Food markets", "River cruises", "Museums of Lyon"]
  .map(
    (t, i) => `<div class="result"><h2 class="result__title"><a class="result__a" href="https://www.site${i + 1}.example/page?id=${i}">${t}</a></h2>
<a class="result__snippet" href="#">Snippet about ${t.toLowerCase()}.</a></div>`,
  )
  .join("\n")}
</div></body></html>`;

function script() {
  return {
    replies: [
      streamed("QJSTREAM", { steps: [{ delta: ALPHA }, { gate: "s1" }, { delta: BETA }, { gate: "s2" }, { delta: GAMMA }] }),
      streamed("QJSTOP", { steps: [{ delta: STOP_SHOWN }, { gate: "stop" }, { delta: "NEVERSHOWN text after the gate. " }, { delay_ms: 20 }, { delta: "NEVERSHOWN again." }] }),
      streamed("QJTABTWO", { steps: [{ delta: "Second tab answer, first half of it, which runs on for a while so that well over sixty-four bytes of it are released before the pause. " }, { gate: "t2" }, { delta: "Second tab answer, the end." }] }),
      streamed("QJNOTES", { steps: [{ delta: "Written while you look at notes: the first half arrives before you leave, and it is long enough to be shown before the pause. " }, { gate: "n1" }, { delta: "The second half arrives while you are away." }] }),
      streamed("QJHOSTILE", { fragments: [HOSTILE] }),
      streamed("QJIMAGE", { text: "A small red square." }),
      streamed("QJCARDS", { fragments: ["Let me look that up.\n", toolCall("web_search", { query: "lyon travel" })] }),
      streamed("QJCARDS", { fragments: [toolCall("generate_diagram", { title: "How I answer", content: DIAGRAM, diagram_type: "flowchart" })] }),
      streamed("QJCARDS", { fragments: [toolCall("generate_chart", { title: "Visitors", chart_type: "bar", labels: "Spring,Summer,Autumn", values: "3,8,5" })] }),
      streamed("QJCARDS", { fragments: [toolCall("create_note", { title: "Lyon trip", content: "Old town, markets, river." })] }),
      streamed("QJCARDS", { text: "Everything is ready: sources, a diagram, a chart and a note." }),
      streamed("QJCONTINUE", { text: "Continuing where we left off." }),
    ],
    default: { text: "ok" },
  };
}

// A 4×4 red PNG.
function redPng() {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body) >>> 0);
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(4, 0);
  ihdr.writeUInt32BE(4, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.concat(Array.from({ length: 4 }, () => Buffer.from([0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0])));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const composer = (page) => page.getByRole("textbox", { name: "Message" });
async function ask(page, text) {
  await composer(page).fill(text);
  await composer(page).press("Enter");
}
const assistantText = (page) =>
  page.evaluate(() => [...document.querySelectorAll(".chat-message--assistant .chat-message__bubble")].map((b) => b.textContent).join("\n"));
async function waitForAssistant(page, fragment) {
  await page.waitForFunction(
    (f) => [...document.querySelectorAll(".chat-message--assistant .chat-message__bubble")].some((b) => b.textContent.includes(f)),
    fragment,
    WAIT,
  );
}
const idle = (page) => page.getByRole("button", { name: "Send message" }).waitFor(WAIT);
// Two frames: whatever arrived has been drawn.
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

runJourneys(async () => {
  if (!process.env.LUMRA_TEST_PRIVATE_NET) {
    console.log("ok - chat journeys # SKIP needs a private network namespace (unshare)");
    results.skipped++;
    return;
  }
  const web = http.createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(RESULTS());
  });
  await new Promise((r) => web.listen(0, "127.0.0.1", r));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-chat-journeys-"));
  const scriptPath = path.join(work, "script.json");
  fs.writeFileSync(scriptPath, JSON.stringify(script()));
  const imagePath = path.join(work, "red.png");
  fs.writeFileSync(imagePath, redPng());

  const app = await startApp({ ...standInModelEnv(scriptPath), LUMRA_SEARCH_URL: `http://127.0.0.1:${web.address().port}` });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const popups = [];
  const sent = [];
  const cancels = [];
  const watch = (page) =>
    page.on("request", (req) => {
      if (req.url().includes("/ipc/chat_send")) sent.push(JSON.parse(req.postData()));
      if (req.url().includes("/ipc/cancel_chat")) cancels.push(JSON.parse(req.postData()));
    });
  // A failed check may leave it unawaited.
  const answered = (page) => {
    const response = page.waitForResponse((r) => r.url().includes("/ipc/chat_send"), WAIT);
    response.catch(() => {});
    return response;
  };
  let conversations = {};
  try {
    const page = await openTab(context, app, "chat");
    context.on("page", (p) => popups.push(p));
    watch(page);
    // What the page shows and what the stand-in was asked, for a failed check.
    setDiagnose(async () => {
      const shown = await page.evaluate(() =>
        [...document.querySelectorAll(".chat-tab, .chat-message")].map((m) => `${m.className}: ${m.textContent.slice(0, 120)}`).join("\n"),
      );
      const log = JSON.parse((await standin("GET", "/_standin/log?bodies=0")).body).events;
      return `page ${await page.evaluate(() => location.pathname)}:\n${shown}\nstand-in: ${log.map((e) => JSON.stringify(e)).join("\n")}`;
    });
    await page.getByText("How can I help?").waitFor({ timeout: 40000 });
    await shotBoth(page, "chat-empty");

    await check("a typed question sends exactly the tab's arguments and the answer grows fragment by fragment", async () => {
      const done = answered(page);
      await ask(page, "Tell me about the city QJSTREAM");
      await waitForAssistant(page, "Alpha part");
      const first = await assistantText(page);
      assert.ok(!first.includes("Beta"), first);
      assert.equal(sent.length, 1, JSON.stringify(sent));
      const { tabId, ...rest } = sent[0];
      assert.match(tabId, /^[0-9a-z]{9,}$/);
      assert.deepEqual(rest, { message: "Tell me about the city QJSTREAM", conversationId: null, deepThink: false, imageBase64: null, scopeId: null, inlineContext: null });
      assert.deepEqual(Object.keys(sent[0]).sort(), ["conversationId", "deepThink", "imageBase64", "inlineContext", "message", "scopeId", "tabId"]);
      assert.equal(await page.getByLabel("Generating", { exact: true }).count(), 1);
      await shotBoth(page, "chat-streaming");
      await openGate("s1");
      await waitForAssistant(page, "Beta part");
      assert.ok(!(await assistantText(page)).includes("Gamma"));
      await openGate("s2");
      await waitForAssistant(page, "over the whole city.");
      await done;
      await page.locator(".chat-timing").waitFor(WAIT);
      assert.equal(await assistantText(page), ALPHA + BETA + GAMMA);
    });

    await check("Stop during a gated stream sends cancel_chat for the tab and nothing past the gate shows", async () => {
      const done = answered(page);
      await ask(page, "Now something long QJSTOP");
      await waitForAssistant(page, "This answer starts normally");
      await page.getByRole("button", { name: "Stop generating" }).click();
      await done;
      assert.deepEqual(cancels, [{ tabId: sent[1].tabId }]);
      assert.equal(sent[1].tabId, sent[0].tabId);
      await openGate("stop");
      await waitForStandin("hangup");
      await frames(page);
      assert.ok(!(await assistantText(page)).includes("NEVERSHOWN"));
      await idle(page);
      await shotBoth(page, "chat-stopped");
    });

    await check("a second tab streams while the first is shown; a visit to Notes mid-stream loses nothing", async () => {
      await page.getByRole("button", { name: "New chat" }).click();
      let done = answered(page);
      await ask(page, "A question in the second tab QJTABTWO");
      await waitForAssistant(page, "Second tab answer, first half");
      await page.getByRole("button", { name: /^Chat 1/ }).click();
      await openGate("t2");
      await done;
      await frames(page);
      assert.ok(!(await assistantText(page)).includes("Second tab"));
      assert.ok((await assistantText(page)).includes("Alpha part"));
      await page.getByRole("button", { name: /^Chat 2/ }).click();
      await waitForAssistant(page, "Second tab answer, the end.");
      assert.equal(sent[2].conversationId, null);
      assert.notEqual(sent[2].tabId, sent[0].tabId);

      done = answered(page);
      await ask(page, "Keep writing QJNOTES");
      await waitForAssistant(page, "Written while you look at notes");
      await page.getByRole("button", { name: "Notes" }).click();
      await page.waitForFunction(() => location.pathname === "/notes");
      await openGate("n1");
      await done;
      await page.getByRole("button", { name: "Assistant" }).click();
      await waitForAssistant(page, "The second half arrives while you are away.");
      assert.ok(sent[3].conversationId, "the second message continues the tab's conversation");
      assert.equal(sent[3].tabId, sent[2].tabId);
    });

    await check("a reply with markup and script links shows as text, runs nothing, opens nothing and stays", async () => {
      await page.getByRole("button", { name: "New chat" }).click();
      await ask(page, "Show me tricky text QJHOSTILE");
      await waitForAssistant(page, "and that is all.");
      await idle(page);
      const bubble = page.locator(".chat-message--assistant .chat-message__bubble").last();
      assert.equal(await bubble.locator("img, script, b").count(), 0);
      assert.equal(await bubble.locator("a").count(), 0);
      const text = await bubble.textContent();
      for (const part of ["<b>markup</b>", "<script>window.__ran = 1</script>", '<img src="x" onerror="window.__ran = 2">']) assert.ok(text.includes(part), text);
      for (const label of ["Run me", "Open this", "Jump away", "Go home"]) await bubble.getByText(label, { exact: false }).first().click();
      await frames(page);
      assert.equal(await page.evaluate(() => window.__ran), undefined);
      assert.deepEqual(popups.map((p) => p.url()), []);
      assert.equal(await page.evaluate(() => location.pathname), "/chat");
    });

    await check("an image from the file input reaches chat_send as its Base64", async () => {
      const chooser = page.waitForEvent("filechooser", WAIT);
      await page.getByTitle("Attach an image for the AI to analyze").click();
      await (await chooser).setFiles(imagePath);
      await page.locator(".chat-attachment").getByText("red.png").waitFor(WAIT);
      const done = answered(page);
      await ask(page, "What is in this picture QJIMAGE");
      await done;
      const last = sent[sent.length - 1];
      assert.equal(last.message, "What is in this picture QJIMAGE");
      assert.equal(last.imageBase64, fs.readFileSync(imagePath).toString("base64"));
      assert.equal(await page.locator(".chat-attachment").count(), 0);
    });

    await check("tool rounds show sources, a diagram, a chart and a created note", async () => {
      await page.getByRole("button", { name: "New chat" }).click();
      const done = answered(page);
      await ask(page, "Plan a trip to Lyon QJCARDS");
      await done;
      await waitForAssistant(page, "Everything is ready");
      await page.getByText("Sources (5)").waitFor(WAIT);
      assert.equal(await page.locator("a.chat-source-item").count(), 3);
      await page.getByRole("button", { name: "+2 more sources" }).click();
      assert.equal(await page.locator("a.chat-source-item").count(), 5);
      assert.equal(await page.locator("a.chat-source-item").first().getAttribute("href"), "https://www.site1.example/page?id=0");
      await page.locator(".chart-card__svg svg").waitFor(WAIT);
      assert.ok((await page.locator(".chart-card__svg").textContent()).includes("Read the sources"));
      assert.equal(await page.locator(".chart-card__svg [onclick], .chart-card__svg script").count(), 0);
      assert.equal(await page.locator(".chart-card__type").last().textContent(), "bar");
      const note = page.getByRole("button", { name: /Note created/ });
      await note.waitFor(WAIT);
      const kinds = await page.evaluate(() =>
        [...document.querySelectorAll(".chat-message")].map((m) => m.className.replace("chat-message chat-message--", "")),
      );
      assert.deepEqual(kinds, ["user", "assistant", "tool", "tool", "tool", "tool", "assistant"]);
      await page.locator(".chat-messages").evaluate((el) => (el.scrollTop = 0));
      await shotBoth(page, "chat-cards");
      await page.locator(".chat-messages").evaluate((el) => (el.scrollTop = el.scrollHeight));
      await shotBoth(page, "chat-cards-end");
      await note.click();
      await page.waitForFunction(() => location.pathname === "/notes");
      await page.getByRole("button", { name: "Assistant" }).click();
    });

    await check("after a reload the Session Log lists the conversations and Open continues one", async () => {
      const listed = await invoke(page, "get_scoped_conversations", { scopeId: null, limit: 100 });
      assert.ok(listed.ok, JSON.stringify(listed));
      conversations = Object.fromEntries(listed.v.map((c) => [c.id, c.title]));
      const first = sent[0];
      await page.reload();
      await page.getByText("How can I help?").waitFor(WAIT);
      await page.click('button[aria-label="Open session log"]');
      const rows = page.locator(".session-log .panel__item");
      await rows.first().waitFor(WAIT);
      const titles = await page.locator(".session-log__title").allTextContents();
      assert.equal(titles.length, Object.keys(conversations).length, JSON.stringify(titles));
      const streamRow = rows.filter({ hasText: "QJSTREAM" });
      const tabTwoRow = rows.filter({ hasText: "QJTABTWO" });
      assert.equal(await streamRow.count(), 1, JSON.stringify(titles));
      assert.equal(await tabTwoRow.count(), 1, JSON.stringify(titles));
      await streamRow.click();
      await streamRow.getByRole("button", { name: "Open" }).click();
      await page.locator(".chat-message--user").getByText("Tell me about the city QJSTREAM").waitFor(WAIT);
      await waitForAssistant(page, "over the whole city.");
      const done = answered(page);
      await ask(page, "And after that QJCONTINUE");
      await done;
      const last = sent[sent.length - 1];
      const id = Object.keys(conversations).find((k) => conversations[k].includes("QJSTREAM"));
      assert.equal(last.conversationId, id);
      assert.notEqual(last.tabId, first.tabId);
      const bodies = await streamedBodies();
      assert.ok(bodies[bodies.length - 1].includes("Tell me about the city QJSTREAM"), "the stored turn reaches the model");
      await waitForAssistant(page, "Continuing where we left off.");
    });
  } finally {
    await browser.close();
    app.stop();
    web.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
