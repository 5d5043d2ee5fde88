// The document editor in Debian's Chromium against the real
// `lumra-ai --headless`: a document opens at /editor/:id and saves what is
// typed, and hostile HTML (stored by the agent or pasted) neither runs nor
// leaves an unsafe address in the stored document.
"use strict";
const assert = require("node:assert/strict");

const { startApp, launchBrowser, openTab, invoke, results, setDiagnose, check, shot } = require("./harness.cjs");

const WAIT = { timeout: 20000 };

// Every way the corpus tries to run script sets this flag on the page.
const FLAG = "window.__lumraPwned=1";
const HOSTILE = [
  `<h1>Report</h1><p>Intro <img src="x" onerror="${FLAG}"> text</p>`,
  `<script>${FLAG}</script>`,
  `<svg onload="${FLAG}"><circle r="4"></circle></svg><p><svg><animate onbegin="${FLAG}" attributeName="x" dur="1s"></animate></svg></p>`,
  `<iframe srcdoc="<script>parent.__lumraPwned=1</script>"></iframe>`,
  `<p><a href="javascript:${FLAG}">plain</a> <a href=" JaVaScRiPt:${FLAG}">blank</a> <a href="java&#x09;script:${FLAG}">tab</a>` +
    ` <a href="&#106;avascript:${FLAG}">entity</a> <a href="jav&#x0A;ascript:${FLAG}">feed</a> <a href="data:text/html,<script>${FLAG}</script>">data</a>` +
    ` <a href="vbscript:x">vb</a> <a href="file:///etc/passwd">file</a> <a href="https://example.org/ok">web</a></p>`,
  `<details open ontoggle="${FLAG}"><summary>s</summary>d</details><div data-type="image-block"><img src="javascript:${FLAG}"></div>`,
  `<p onmouseover="${FLAG}" style="background:url(javascript:${FLAG})">styled</p><form><button formaction="javascript:${FLAG}">go</button></form>`,
].join("\n");

const UNSAFE = /(?:java|vb)\s*script\s*:|data\s*:\s*text|file\s*:|onerror|onload|onbegin|ontoggle|srcdoc|<script/i;

// The stored text with the characters a browser drops inside a scheme removed.
const squeezed = (text) => text.replace(/\\[tnr]|[\u0000-\u0020\\]/g, "");

async function stored(page, id) {
  const doc = await invoke(page, "get_document", { id });
  assert.ok(doc.ok, JSON.stringify(doc));
  return doc.v.content;
}

async function waitStored(page, id, test) {
  for (let i = 0; i < 80; i++) {
    const content = await stored(page, id);
    if (test(content)) return content;
    await page.waitForTimeout(250);
  }
  throw new Error(`stored content never matched: ${(await stored(page, id)).slice(0, 400)}`);
}

// The application's script policy would stop an inline handler anyway, so
// the flag alone proves little: the editor's own DOM must hold no handler
// attribute, frame or script at all. (Chromium reports a policy violation
// for every handler attribute it parses, even in the importer's inert
// document where nothing can run, so violations are no measure here.)
async function pageIsClean(page) {
  const found = await page.evaluate(() => ({
    flag: window.__lumraPwned,
    handlers: [...document.querySelectorAll(".lumrae-editor-content *")].filter((el) => [...el.attributes].some((a) => /^on/i.test(a.name))).length,
    frames: document.querySelectorAll(".lumrae-editor-content iframe, .lumrae-editor-content script, .lumrae-editor-content svg").length,
    links: [...document.querySelectorAll(".lumrae-editor-content a[href]")].map((a) => a.getAttribute("href")),
  }));
  assert.equal(found.flag, undefined, "no script ran");
  assert.equal(found.handlers, 0, "no event attribute in the editor");
  assert.equal(found.frames, 0, "no frame, script or svg in the editor");
  for (const href of found.links) assert.match(href, /^(https?:|mailto:|#)/i, `a drawn link points to ${href}`);
}

function assertSafe(content) {
  assert.ok(content.trim().startsWith("{"), "stored as editor JSON");
  assert.doesNotMatch(squeezed(content), UNSAFE, "no unsafe address or markup stored");
}

async function pasteHtml(page, data) {
  await page.evaluate((data) => {
    const target = document.querySelector(".lumrae-editor-content");
    target.focus();
    const transfer = new DataTransfer();
    for (const [type, value] of Object.entries(data)) transfer.setData(type, value);
    target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
  }, data);
}

(async () => {
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  let page = null;
  setDiagnose(async () => (page ? `page text: ${(await page.locator("body").innerText()).slice(0, 600)}` : ""));
  try {
    page = await openTab(context, app, "chat");
    await page.waitForFunction(() => window.__LUMRA_IPC__ !== undefined, null, WAIT);

    await check("a document opens at /editor/:id, takes typing and stores it", async () => {
      const made = await invoke(page, "create_document", { title: "Plain", docType: "document", content: "<h1>Plan</h1><p>Street<br>City</p>" });
      assert.ok(made.ok, JSON.stringify(made));
      const id = made.v.id;
      await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
      await page.locator(".lumrae-editor-content h1", { hasText: "Plan" }).waitFor(WAIT);
      // The converted document is written back once in the editor's form, its line break kept.
      const migrated = await waitStored(page, id, (c) => c.startsWith("{"));
      const json = JSON.parse(migrated);
      assert.equal(json.root.children[0].type, "page");
      assert.ok(JSON.stringify(json).includes('{"type":"linebreak","version":1}'), migrated);
      // The caret at the end of "City", the paragraph's second line.
      await page.locator(".lumrae-editor-content p").first().getByText("City").click();
      await page.keyboard.press("End");
      await page.keyboard.type(" and harbour");
      await page.getByRole("status").filter({ hasText: "Saved" }).waitFor(WAIT);
      await waitStored(page, id, (c) => c.includes("City and harbour"));
      await page.reload();
      await page.locator(".lumrae-editor-content", { hasText: "City and harbour" }).waitFor(WAIT);
      await shot(page, "editor-plain");
    });

    await check("hostile stored HTML opens without running and is stored without unsafe addresses", async () => {
      const made = await invoke(page, "create_document", { title: "Hostile", docType: "document", content: HOSTILE });
      assert.ok(made.ok, JSON.stringify(made));
      const id = made.v.id;
      await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
      await page.locator(".lumrae-editor-content h1", { hasText: "Report" }).waitFor(WAIT);
      await page.locator(".lumrae-editor-content a", { hasText: "web" }).waitFor(WAIT);
      await page.waitForTimeout(500);
      await pageIsClean(page);
      const content = await waitStored(page, id, (c) => c.startsWith("{"));
      assertSafe(content);
      for (const word of ["plain", "blank", "tab", "entity", "feed", "data", "vb", "file", "styled"]) assert.ok(content.includes(word), `the text "${word}" is kept`);
      await page.reload();
      await page.locator(".lumrae-editor-content h1", { hasText: "Report" }).waitFor(WAIT);
      await page.waitForTimeout(300);
      await pageIsClean(page);
    });

    await check("a stored document with script links and a scripted legacy block opens inert and is cleaned", async () => {
      const text = (t) => ({ type: "text", version: 1, text: t, format: 0, mode: "normal", style: "", detail: 0 });
      const doc = {
        root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [{
          type: "page", version: 1, format: "", indent: 0, direction: "ltr", page: {}, children: [
            { type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children: [
              { type: "link", version: 1, format: "", indent: 0, direction: "ltr", url: "java\tscript:" + FLAG, rel: null, target: null, title: null, children: [text("stored link")] },
            ] },
            { type: "legacy-block", version: 1, fields: { kind: "chart", data: {}, originalHtml: `<img src="x" onerror="${FLAG}"><script>${FLAG}</script>` } },
            { type: "image-block", version: 1, payload: { src: "javascript:" + FLAG, alt: "bad" } },
          ],
        }] },
      };
      const made = await invoke(page, "create_document", { title: "Stored", docType: "document", content: JSON.stringify(doc) });
      assert.ok(made.ok, JSON.stringify(made));
      const id = made.v.id;
      await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
      await page.locator(".lumrae-editor-content", { hasText: "stored link" }).waitFor(WAIT);
      await page.waitForTimeout(500);
      await pageIsClean(page);
      assert.equal(await page.locator(".lumrae-editor-content a", { hasText: "stored link" }).count(), 0, "the script link is plain text");
      const content = await waitStored(page, id, (c) => !/java\\tscript/.test(c));
      assert.doesNotMatch(squeezed(content.replace(/"originalHtml":"(?:[^"\\]|\\.)*"/, "")), UNSAFE);
    });

    await check("pasted hostile HTML and editor JSON insert their text only", async () => {
      const made = await invoke(page, "create_document", { title: "Paste", docType: "document", content: "<p>Paste here</p>" });
      const id = made.v.id;
      await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
      await page.locator(".lumrae-editor-content p", { hasText: "Paste here" }).click();
      await page.keyboard.press("End");
      await pasteHtml(page, { "text/html": HOSTILE, "text/plain": "fallback" });
      await page.locator(".lumrae-editor-content a", { hasText: "web" }).waitFor(WAIT);
      const own = {
        namespace: "lumra-document",
        nodes: [{ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children: [
          { type: "link", version: 1, format: "", indent: 0, direction: "ltr", url: " javascript:" + FLAG, rel: null, target: null, title: null, children: [text2("own clip")] },
        ] }],
      };
      function text2(t) {
        return { type: "text", version: 1, text: t, format: 0, mode: "normal", style: "", detail: 0 };
      }
      await pasteHtml(page, { "application/x-lexical-editor": JSON.stringify(own), "text/plain": "own clip" });
      await page.locator(".lumrae-editor-content", { hasText: "own clip" }).waitFor(WAIT);
      await page.waitForTimeout(500);
      await pageIsClean(page);
      const content = await waitStored(page, id, (c) => c.includes("own clip") && c.includes("example.org/ok"));
      assertSafe(content);
      await page.reload();
      await page.locator(".lumrae-editor-content", { hasText: "own clip" }).waitFor(WAIT);
      await page.waitForTimeout(300);
      await pageIsClean(page);
      await shot(page, "editor-pasted");
    });

    await check("simple blocks take typing in their own fields and store it", async () => {
      const block = (type, payload) => ({ type, version: 1, payload });
      const para = (t) => ({ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children: t ? [{ type: "text", version: 1, text: t, format: 0, mode: "normal", style: "", detail: 0 }] : [] });
      const doc = { root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [{ type: "page", version: 1, format: "", indent: 0, direction: "ltr", page: {}, children: [
        para("Blocks"), block("callout", { variant: "tip", text: "" }), block("code-block", { language: "python", code: "x = 1", caption: "" }), block("todo", { checked: false, text: "" }), para(""),
      ] }] } };
      const made = await invoke(page, "create_document", { title: "Blocks", docType: "document", content: JSON.stringify(doc) });
      const id = made.v.id;
      await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
      const callout = page.getByPlaceholder("Write something…");
      await callout.waitFor(WAIT);
      await callout.click();
      await page.keyboard.type("Look 💡 here");
      await page.keyboard.press("Enter");
      await page.locator(".editor-callout__text", { hasText: "Look 💡 here" }).waitFor(WAIT);
      await page.locator(".editor-code__layer .hljs-number").waitFor(WAIT);
      const code = page.getByPlaceholder("// code");
      await code.click();
      await page.keyboard.press("End");
      await page.keyboard.press("Backspace");
      await page.keyboard.type("2\nprint(x)");
      await page.getByRole("checkbox").click();
      await page.getByPlaceholder("Task…").click();
      await page.keyboard.type("Ship it");
      await page.locator(".lumrae-editor-content p", { hasText: "Blocks" }).click();
      const content = await waitStored(page, id, (c) => c.includes("Ship it") && c.includes("print(x)") && c.includes("Look 💡 here"));
      const children = JSON.parse(content).root.children[0].children;
      assert.deepEqual(children.map((c) => c.type), ["paragraph", "callout", "code-block", "todo", "paragraph"]);
      assert.equal(children[2].payload.code, "x = 2\nprint(x)");
      assert.deepEqual(children[3].payload, { checked: true, text: "Ship it" });
      assert.equal(children[0].children[0].text, "Blocks", "typing in the fields did not reach the text");
      await shot(page, "editor-blocks");
    });

    await check("a document holding a block this editor does not know is shown as an error and left as stored", async () => {
      const content = JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "hologram-block", version: 1, payload: { a: 1 } }] } });
      const made = await invoke(page, "create_document", { title: "Future", docType: "document", content });
      const id = made.v.id;
      await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
      await page.getByText("This document holds content this editor cannot open.").waitFor(WAIT);
      await page.waitForTimeout(500);
      assert.equal(await stored(page, id), content);
    });

    await check("a missing document shows its error and the way back", async () => {
      await page.goto(`${app.url}editor/no-such-document`);
      await page.getByRole("link", { name: "Back to documents" }).waitFor(WAIT);
      assert.equal(await page.getByText("Loading document…").count(), 0);
    });
  } finally {
    await browser.close().catch(() => {});
    app.stop();
  }
  console.log(`# passed ${results.passed} failed ${results.failed} skipped ${results.skipped}`);
  process.exit(results.failed > 0 ? 1 : 0);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
