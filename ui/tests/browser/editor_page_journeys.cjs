// The Editor page in Debian's Chromium against the real
// `lumra-ai --headless`: when it writes (counted at the page's bridge, on a
// page clock the journey moves), what it refuses to rewrite, the top bar's
// zoom, keys and menus, the exports read back by LibreOffice, poppler and
// unzip, and the page under axe-core at two widths in both themes.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { auditBothThemes, focused } = require("./access_audit.cjs");
const { para, docOf, actualSize } = require("./editor_documents.cjs");
const { startApp, launchBrowser, openTab, setDiagnose, runJourneys, check, value, until, shot, setTheme, settle } = require("./harness.cjs");

const WAIT = { timeout: 20000 };

// Every command a page of the context sends, in order, with its time on the
// page's clock: its fetch is wrapped before the interface's scripts run (the
// bridge object itself is frozen).
async function recordCommands(context) {
  await context.addInitScript(() => {
    window.__sent = [];
    const fetch = window.fetch;
    window.fetch = function (input, init) {
      const url = typeof input === "string" ? input : input.url;
      const m = /\/ipc\/([^?#]+)/.exec(url);
      if (m) {
        const cmd = decodeURIComponent(m[1]);
        let args;
        try {
          if (cmd === "update_document" && typeof init?.body === "string") args = JSON.parse(init.body);
        } catch {
          // not JSON: not counted as a write
        }
        window.__sent.push({ cmd, args, at: performance.now() });
      }
      return fetch.apply(this, arguments);
    };
  });
}
const sent = (page) => page.evaluate(() => window.__sent);
const writesOf = async (page, id) => (await sent(page)).filter((c) => c.cmd === "update_document" && c.args && c.args.id === id && c.args.content !== undefined);

const editorUrl = (app, id, withToken = false) => `${app.url}editor/${encodeURIComponent(id)}${withToken ? `#token=${app.token}` : ""}`;
const content = (page) => page.locator(".lumrae-editor-content");

async function stored(page, id) {
  return (await value(page, "get_document", { id })).content;
}

// The caret at the end of the paragraph holding `text`.
async function caretAfter(page, text) {
  await content(page).getByText(text).click();
  await page.keyboard.press("End");
}

async function newDocument(page, title, text, pageSettings = {}) {
  const doc = JSON.parse(docOf(para(text)));
  doc.root.children[0].page = pageSettings;
  return (await value(page, "create_document", { title, docType: "document", content: JSON.stringify(doc) })).id;
}

const zoomShown = (page) => page.locator(".lumrae-zoom-readout").innerText();

function soffice(file, to) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-soffice-"));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-soffice-profile-"));
  try {
    execFileSync("soffice", [`-env:UserInstallation=file://${profile}`, "--headless", "--convert-to", to, "--outdir", out, file], { timeout: 120000, stdio: "pipe" });
    const made = fs.readdirSync(out)[0];
    return made ? fs.readFileSync(path.join(out, made)) : null;
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

runJourneys(async () => {
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  let page = null;
  setDiagnose(async () => (page ? `${page.url()}\n${(await page.locator("body").innerText()).slice(0, 800)}` : ""));
  try {
    await recordCommands(context);
    page = await openTab(context, app, "chat");
    await page.waitForFunction(() => window.__LUMRA_IPC__ !== undefined, null, WAIT);

    await check("an HTML document is converted and written back once, then opens by the editor's own form", async () => {
      const html = "<h1>Plan</h1><p>Street<br>City</p>";
      const id = (await value(page, "create_document", { title: "Plan", docType: "document", content: html })).id;
      await page.goto(editorUrl(app, id));
      await content(page).locator("h1", { hasText: "Plan" }).waitFor(WAIT);
      const migrated = await until("the converted document stored", async () => ((await stored(page, id)).startsWith("{") ? stored(page, id) : null));
      assert.equal(JSON.parse(migrated).root.children[0].type, "page");
      assert.equal((await writesOf(page, id)).length, 1);
      // The original is kept where the restore list finds it.
      const kept = await page.evaluate((key) => JSON.parse(localStorage.getItem(key) || "[]"), `lumra-doc-snapshots:${id}`);
      assert.deepEqual(kept.map((s) => [s.label, s.json]), [["Before conversion", html]]);

      await page.reload();
      await content(page).locator("h1", { hasText: "Plan" }).waitFor(WAIT);
      const read = (await value(page, "get_document", { id })).updated_at;
      await caretAfter(page, "City");
      await page.keyboard.type(" and harbour");
      await until("the typed text stored", async () => (await stored(page, id)).includes("City and harbour"));
      // Reopening wrote nothing: the one write after the reload is the typing's,
      // based on the version the page read.
      const after = await writesOf(page, id);
      assert.equal(after.length, 1);
      assert.ok(after[0].args.content.includes("City and harbour"));
      assert.equal(after[0].args.expectedUpdatedAt, read);
    });

    await check("a write goes out once, 1050 ms after the last key on the page's clock, and none while typing goes on for 5 s", async () => {
      const id = await newDocument(page, "Timing", "Typing here");
      // The clock belongs to the whole context: a context of its own, so the other pages keep real time.
      const clocked = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      await recordCommands(clocked);
      const timed = await clocked.newPage();
      await timed.clock.install();
      await timed.goto(editorUrl(app, id, true));
      await content(timed).getByText("Typing here").waitFor(WAIT);
      await caretAfter(timed, "Typing here");
      // From here on the page's time moves only when the journey moves it.
      await timed.clock.pauseAt(Date.now() + 5000);
      // 25 keys, one every 200 ms: no 250 ms of quiet, so no report and no write.
      for (let i = 0; i < 25; i++) {
        await timed.keyboard.type("x");
        await timed.clock.runFor(200);
      }
      assert.equal((await writesOf(timed, id)).length, 0, "nothing written while typing");
      await timed.clock.runFor(1049 - 200);
      assert.equal((await writesOf(timed, id)).length, 0, "nothing written before 1050 ms of quiet");
      await timed.clock.runFor(2);
      const writes = await writesOf(timed, id);
      assert.equal(writes.length, 1, "one write after 1050 ms of quiet");
      assert.ok(writes[0].args.content.includes(`Typing here${"x".repeat(25)}`), "the newest text");
      await until("the write stored", async () => (await stored(page, id)).includes("x".repeat(25)));

      // A page closed within 800 ms of the report still writes what waits.
      await timed.keyboard.type(" closing");
      await timed.clock.runFor(300);
      assert.equal((await writesOf(timed, id)).length, 1);
      await timed.close({ runBeforeUnload: true });
      await until("the text typed before closing stored", async () => (await stored(page, id)).includes(" closing"));
      await clocked.close();
    });

    await check("a document over 64 KiB typed into and then hidden is written at once, before the tab closes", async () => {
      // An inline picture makes the document larger than a keep-alive request may carry.
      const picture = `data:image/png;base64,${"A".repeat(90 * 1024)}`;
      const big = JSON.parse(docOf(para("Big document"), { type: "image-block", version: 1, payload: { src: picture, alt: "inline", layout: "inline" } }));
      const id = (await value(page, "create_document", { title: "Big", docType: "document", content: JSON.stringify(big) })).id;
      const clocked = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      await recordCommands(clocked);
      const tab = await clocked.newPage();
      await tab.clock.install();
      await tab.goto(editorUrl(app, id, true));
      await content(tab).getByText("Big document").waitFor(WAIT);
      await caretAfter(tab, "Big document");
      await tab.clock.pauseAt(Date.now() + 5000);
      await tab.keyboard.type(" hidden");
      await tab.clock.runFor(300);
      await tab.evaluate(() => {
        Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      const writes = await writesOf(tab, id);
      assert.equal(writes.length, 1, "written when the page became hidden, not 800 ms later");
      assert.ok(writes[0].args.content.length > 64 * 1024);
      await until("the hidden page's text stored", async () => (await stored(page, id)).includes("Big document hidden"));
      await clocked.close();
    });

    await check("Back with unsaved changes writes them before leaving; moving to another document never writes the first one's text into it", async () => {
      const a = await newDocument(page, "Alpha", "Alpha text");
      const b = await newDocument(page, "Beta", "Beta text");
      await page.goto(editorUrl(app, a));
      await caretAfter(page, "Alpha text");
      await page.keyboard.type(" then back");
      await page.getByRole("button", { name: "Back to documents" }).click();
      await page.waitForURL(/\/documents$/, WAIT);
      // The Documents page reads its list once it is shown: the write went out before.
      await page.locator(".docs-library__controls").waitFor(WAIT);
      const order = (await sent(page)).map((c) => c.cmd);
      const wrote = order.indexOf("update_document");
      assert.ok(wrote >= 0 && wrote < order.lastIndexOf("get_documents"), `written before the list was read: ${order.join(",")}`);
      assert.ok((await stored(page, a)).includes("Alpha text then back"));

      await page.goto(editorUrl(app, a));
      await caretAfter(page, "Alpha text then back");
      await page.keyboard.type(" and on");
      // The browser's own way from one document to the other: its history.
      await page.evaluate((to) => {
        history.pushState({}, "", to);
        dispatchEvent(new PopStateEvent("popstate"));
      }, `/editor/${encodeURIComponent(b)}`);
      await content(page).getByText("Beta text").waitFor(WAIT);
      await until("the first document's text stored in it", async () => (await stored(page, a)).includes("then back and on"));
      await caretAfter(page, "Beta text");
      await page.keyboard.type(" kept apart");
      await until("the second document's own text stored", async () => (await stored(page, b)).includes("Beta text kept apart"));
      assert.ok(!(await stored(page, b)).includes("and on"), "the first document's text never reached the second");
      assert.ok((await writesOf(page, b)).every((w) => !w.args.content.includes("Alpha")));
    });

    await check("a refused write shows Not saved, and the next write carries both edits", async () => {
      const id = await newDocument(page, "Refused", "Start");
      await page.goto(editorUrl(app, id));
      let refused = 0;
      await page.route("**/ipc/update_document", async (route) => {
        if (refused++ > 0) return route.continue();
        await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "The disk is full" }) });
      });
      await caretAfter(page, "Start");
      await page.keyboard.type(" first");
      await page.locator(".lumrae-save-status", { hasText: "Not saved" }).waitFor(WAIT);
      assert.match(await page.locator(".lumrae-save-error").innerText(), /The disk is full/);
      await page.keyboard.type(" second");
      await page.locator(".lumrae-save-status", { hasText: "Saved" }).waitFor({ ...WAIT, state: "attached" });
      await until("both edits stored", async () => (await stored(page, id)).includes("Start first second"));
      await page.unroute("**/ipc/update_document");
    });

    await check("three documents the editor cannot read open read-only, and their stored bytes stay as they were", async () => {
      const cases = [
        ["Brackets", `[${"[".repeat(2000)}1${"]".repeat(2000)}]`],
        ["Unclosed", `{"root":{"type":"root","children":[${'{"type":"paragraph","children":[{"type":"text","text":"x"}]},'.repeat(370000)}`],
        ["Nested", `${"<div>".repeat(100000)}deep${"</div>".repeat(100000)}`],
      ];
      for (const [title, text] of cases) {
        const id = (await value(page, "create_document", { title, docType: "document", content: text })).id;
        await page.goto(editorUrl(app, id));
        await page.getByText("This document holds content this editor cannot open.").waitFor(WAIT);
        assert.equal(await page.locator(".lumrae-editor-content").count(), 0, `${title}: no editor`);
        await page.evaluate(() => window.dispatchEvent(new Event("pagehide")));
        const now = await stored(page, id);
        assert.equal(now.length, text.length, `${title}: the stored text is as long as before`);
        assert.ok(now === text, `${title}: the stored text is unchanged`);
        assert.equal((await writesOf(page, id)).length, 0, `${title}: nothing written`);
      }
      const unclosed = cases[1][1].length;
      assert.ok(unclosed > 20 * 1024 * 1024, "the unclosed document is over 20 MB");
      await shot(page, "editor-read-only");
    });

    await check("a 20 MB document answers read-only from its listed size, naming it, and the page stays usable", async () => {
      const text = `<p>${"Twenty megabytes of stored text. ".repeat(640000)}</p>`;
      const id = (await value(page, "create_document", { title: "Huge", docType: "document", content: text })).id;
      await page.goto(`${app.url}documents`);
      await page.locator(".docs-library__controls").waitFor(WAIT);
      const started = Date.now();
      await page.evaluate((to) => {
        history.pushState({}, "", to);
        dispatchEvent(new PopStateEvent("popstate"));
      }, `/editor/${encodeURIComponent(id)}`);
      await page.getByText("This document holds content this editor cannot open.").waitFor(WAIT);
      const took = Date.now() - started;
      assert.match(await page.locator(".lumrae-readonly__detail").innerText(), /^It is 20\.\d MB; the editor opens documents of up to \d+\.\d MB\.$/);
      // A figure, not a bound: on a busy machine the page's own code may take longer to arrive.
      console.log(`# a 20 MB document answered read-only ${took} ms after the route changed`);
      await page.getByRole("link", { name: "Back to documents" }).click();
      await page.locator(".docs-library__controls").waitFor(WAIT);
      assert.equal((await stored(page, id)).length, text.length);
    });

    const zoomId = await newDocument(page, "Zoom", "Zoom text");
    await check("the zoom keys: five Ctrl+= from 100% show 125%, the bounds hold, Ctrl+0 returns to 100%, and the browser zooms nothing", async () => {
      await page.goto(editorUrl(app, zoomId));
      await content(page).getByText("Zoom text").waitFor(WAIT);
      await actualSize(page);
      for (let i = 0; i < 5; i++) await page.keyboard.press("Control+Equal");
      await page.locator(".lumrae-zoom-readout", { hasText: "125%" }).waitFor(WAIT);
      for (let i = 0; i < 30; i++) await page.keyboard.press("Control+Equal");
      await page.locator(".lumrae-zoom-readout", { hasText: "200%" }).waitFor(WAIT);
      for (let i = 0; i < 40; i++) await page.keyboard.press("Control+Minus");
      await page.locator(".lumrae-zoom-readout", { hasText: "25%" }).waitFor(WAIT);
      await page.keyboard.press("Control+0");
      await page.locator(".lumrae-zoom-readout", { hasText: "100%" }).waitFor(WAIT);
      assert.equal(await page.evaluate(() => window.visualViewport.scale), 1);
      // Ctrl+F opens the find panel with its search bar; while the panel is open the key toggles the bar,
      // and the panel closes from the top bar.
      await page.keyboard.press("Control+f");
      await page.locator("#lumrae-panel-find .docs-find-bar").waitFor(WAIT);
      await page.keyboard.press("Control+f");
      await page.locator("#lumrae-panel-find .docs-find-bar").waitFor({ ...WAIT, state: "detached" });
      assert.equal(await page.locator("#lumrae-panel-find").count(), 1);
      await page.keyboard.press("Control+f");
      await page.locator("#lumrae-panel-find .docs-find-bar").waitFor(WAIT);
    });

    await check("a side panel fits the page into the canvas and closing it brings back the zoom chosen with the buttons", async () => {
      await page.goto(editorUrl(app, zoomId));
      await content(page).getByText("Zoom text").waitFor(WAIT);
      const canvas = page.locator(".lumrae-canvas");
      const fitted = await canvas.evaluate((el) => Math.min(2, Math.max(0.9, Math.min((el.clientWidth - 16) / 816, (el.clientHeight - 16) / 1056, 1))));
      await page.locator(".lumrae-zoom-readout", { hasText: `${Math.round(fitted * 100)}%` }).waitFor(WAIT);
      await page.getByRole("button", { name: "Hide panel" }).click();
      await page.locator(".lumrae-zoom-readout", { hasText: "90%" }).waitFor(WAIT);
      for (let i = 0; i < 4; i++) await page.getByRole("button", { name: "Zoom in" }).click();
      await page.locator(".lumrae-zoom-readout", { hasText: "110%" }).waitFor(WAIT);
      await page.getByRole("button", { name: "Format" }).click();
      await page.locator("#lumrae-panel-format").waitFor(WAIT);
      const refit = await canvas.evaluate((el) => Math.max(0.9, Math.min((el.clientWidth - 16) / 816, (el.clientHeight - 16) / 1056, 1)));
      await page.locator(".lumrae-zoom-readout", { hasText: `${Math.round(refit * 100)}%` }).waitFor(WAIT);
      await page.getByRole("button", { name: "Format" }).click();
      await page.locator(".lumrae-zoom-readout", { hasText: "110%" }).waitFor(WAIT);
    });

    await check("Slides are offered only for a landscape document; each format downloads once and opens in its reader", async () => {
      const portrait = await newDocument(page, "Portrait", "Portrait words");
      await page.goto(editorUrl(app, portrait));
      await content(page).getByText("Portrait words").waitFor(WAIT);
      await page.getByRole("button", { name: "Export document" }).click();
      await page.getByRole("menu", { name: "Export format" }).getByRole("menuitem").first().waitFor(WAIT);
      const offered = await page.getByRole("menu", { name: "Export format" }).getByRole("menuitem").allInnerTexts();
      assert.deepEqual(offered.map((t) => t.split("\n")[0]), ["PDF", "Document", "Markdown"]);
      await page.keyboard.press("Escape");

      const body = JSON.parse(docOf({ type: "heading", version: 1, tag: "h1", format: "", indent: 0, direction: "ltr", children: [{ type: "text", version: 1, text: "Harbour export", format: 0, mode: "normal", style: "", detail: 0 }] }, para("Export body text.")));
      body.root.children[0].page = { orientation: "landscape", footerText: "Footer words" };
      const id = (await value(page, "create_document", { title: "Harbour export", docType: "document", content: JSON.stringify(body) })).id;
      await page.goto(editorUrl(app, id));
      await content(page).getByText("Export body text.").waitFor(WAIT);
      const downloads = [];
      page.on("download", (d) => downloads.push(d));
      const files = {};
      for (const [item, ext] of [["PDF", "pdf"], ["Document", "docx"], ["Slides", "pptx"], ["Markdown", "md"]]) {
        await page.getByRole("button", { name: "Export document" }).click();
        const started = page.waitForEvent("download", WAIT);
        await page.getByRole("menuitem", { name: new RegExp(`^${item}`) }).click();
        const file = await started;
        assert.equal(file.suggestedFilename(), `Harbour export.${ext}`);
        const saved = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "lumra-export-")), file.suggestedFilename());
        await file.saveAs(saved);
        files[ext] = saved;
        await page.getByRole("menu", { name: "Export format" }).waitFor({ ...WAIT, state: "detached" });
      }
      assert.equal(downloads.length, 4, "one download per choice");
      const pdfText = execFileSync("pdftotext", [files.pdf, "-"], { encoding: "utf8" });
      assert.match(pdfText, /Harbour export/);
      assert.match(pdfText, /Export body text\./);
      assert.match(pdfText, /Footer words/);
      const size = execFileSync("pdfinfo", [files.pdf], { encoding: "utf8" });
      assert.match(size, /Page size:\s+792 x 612 pts/, "a landscape letter page");
      const docxText = soffice(files.docx, "txt:Text").toString("utf8");
      assert.match(docxText, /Export body text\./);
      const slides = execFileSync("unzip", ["-Z1", files.pptx], { encoding: "utf8" });
      assert.match(slides, /ppt\/slides\/slide1\.xml/);
      const slidesPdf = soffice(files.pptx, "pdf");
      assert.ok(slidesPdf && slidesPdf.subarray(0, 5).toString() === "%PDF-", "LibreOffice opens the slides");
      const markdown = fs.readFileSync(files.md, "utf8");
      assert.ok(markdown.startsWith("# Harbour export\n") && markdown.includes("\nExport body text.\n"), markdown);
    });

    await check("the top bar under the keyboard and axe-core: Tab reaches every control, Escape closes each menu and returns the focus, no serious finding with each menu open", async () => {
      await page.goto(editorUrl(app, zoomId));
      await content(page).getByText("Zoom text").waitFor(WAIT);
      const findings = [];
      await auditBothThemes(page, "editor-page", findings);
      // Two undo steps, one of them undone: Undo and Redo are both enabled, so both take the focus.
      await caretAfter(page, "Zoom text");
      await page.keyboard.type(" a");
      await page.keyboard.press("Enter");
      await page.keyboard.type("b");
      await page.keyboard.press("Control+z");
      await page.getByRole("button", { name: "Redo" }).and(page.locator(":enabled")).waitFor(WAIT);
      await page.getByRole("textbox", { name: "Title", exact: true }).focus();
      const reached = [];
      for (let i = 0; i < 16; i++) {
        await page.keyboard.press("Tab");
        reached.push(await focused(page));
      }
      for (const name of ["Undo", "Redo", "Zoom out", "Zoom in", "Toggle page thumbnails", "Insert blocks", "Format", "Page settings", "Outline", "More options", "Export document"]) {
        assert.ok(reached.includes(name), `Tab reaches ${name}: ${reached.join(" | ")}`);
      }
      assert.ok(reached.some((r) => r.startsWith("Reset zoom")), "Tab reaches the zoom readout");
      for (const [button, menu, view] of [["More options", "More options", "editor-more-menu"], ["Export document", "Export format", "editor-export-menu"]]) {
        await page.getByRole("button", { name: button }).focus();
        await page.keyboard.press("Enter");
        await page.getByRole("menu", { name: menu }).waitFor(WAIT);
        await auditBothThemes(page, view, findings, { paint: true });
        await page.keyboard.press("Escape");
        await page.getByRole("menu", { name: menu }).waitFor({ ...WAIT, state: "detached" });
        // The menu hands the focus back once it has closed, a moment after it is gone.
        await until(`Escape returning the focus to ${button}`, async () => (await focused(page)) === button, 20000);
      }
      assert.deepEqual(findings, [], JSON.stringify(findings, null, 1));
    });

    await check("screenshots at 1440 and 980 px wide, light and dark", async () => {
      const id = (await value(page, "create_document", {
        title: "Harbour report",
        docType: "document",
        content: "<h1>Harbour report</h1><p>The harbour walk continues past <strong>two bridges</strong>, the <em>old market</em> and <a href='https://example.org'>the ferry</a>.</p><h2>Findings</h2><ul><li>First point</li><li>Second point with <code>code</code></li></ul><ol><li>One</li><li>Two</li></ol><blockquote><p>A quote from the harbour master.</p></blockquote><h3>Small heading</h3><p>Closing paragraph.</p>",
      })).id;
      for (const width of [1440, 980]) {
        await page.setViewportSize({ width, height: 900 });
        await page.goto(editorUrl(app, id));
        await content(page).locator("h1").waitFor(WAIT);
        for (const theme of ["light", "dark"]) {
          await setTheme(page, theme);
          await settle(page);
          await shot(page, `editor-page-${width}-${theme}`);
        }
        await setTheme(page, "light");
      }
      await page.setViewportSize({ width: 1440, height: 900 });
    });
  } finally {
    await browser.close().catch(() => {});
    app.stop();
  }
});
