// What a user brings into a page and takes out of it, walked in Debian's
// Chromium against the real `lumra-ai --headless`: a stored document of
// hostile HTML opened in the editor, a CSV of a million rows chosen with
// Import in Tables, and the read-back fixture stored as a document and
// exported in every format from the Editor page's menu, each file read back
// by LibreOffice, poppler and cmark. The figures (how soon the refusal
// came, the page's longest pause) are printed beside the checks.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { startApp, launchBrowser, openTab, setDiagnose, check, runJourneys, value, until, shotBoth } = require("./harness.cjs");

const WAIT = { timeout: 30000 };

runJourneys(async () => {
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await openTab(context, app, "chat");
  setDiagnose(async () => `at ${page.url()}: ${(await page.locator("body").innerText().catch(() => "")).slice(0, 600)}`);
  const refusals = [];
  page.on("console", (m) => {
    if (m.text().includes("inline event handler")) refusals.push(m.text());
  });
  try {
    await page.waitForFunction(() => window.__LUMRA_IPC__ !== undefined, null, WAIT);

    await check("a stored document of hostile HTML opens with its words and no handler ever evaluated", async () => {
      const hostile =
        '<p>Hello <img src="missing.png" onerror="window.__ran=1"> world</p><div onclick="window.__ran=2">a div</div>' +
        '<table><tr><td onmouseover="window.__ran=3">a cell</td></tr></table><svg onload="window.__ran=4"><text>svg</text></svg>' +
        '<img src=gone onerror="window.__ran=5"><div data-type="legacy-block" onfocus="window.__ran=6">legacy</div>';
      const id = (await value(page, "create_document", { title: "Hostile", docType: "document", content: hostile })).id;
      refusals.length = 0;
      await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
      await page.locator(".lumrae-editor-content").getByText("a div").waitFor(WAIT);
      // The migration is written back once the editor has read the document.
      await until("the document written back as editor JSON", async () => (await value(page, "get_document", { id })).content.startsWith("{"), 20000);
      const text = await page.locator(".lumrae-editor-content").innerText();
      for (const word of ["Hello", "world", "a div", "svg"]) assert.ok(text.includes(word), `${word} shown`);
      // The table is kept as a table, its cells shown with its source.
      await page.getByRole("button", { name: "Show source" }).click();
      await page.locator(".legacy-block__source td", { hasText: "a cell" }).waitFor(WAIT);
      await shotBoth(page, "exports-hostile-document");
      assert.equal(await page.evaluate(() => window.__ran), undefined);
      const handlers = await page.evaluate(() => Array.from(document.querySelectorAll("*")).flatMap((el) => el.getAttributeNames().filter((n) => /^on/i.test(n))));
      assert.deepEqual(handlers, []);
      assert.deepEqual(refusals, [], "the browser evaluated no handler against the page's policy");
    });

    await check("a CSV of a million rows is refused with the bound named, the page answering while it is read", async () => {
      const id = (await value(page, "create_spreadsheet_cmd", { title: "Kept", data: { title: "Kept", sheets: [{ id: "s", name: "Sheet 1", cells: { A1: { raw: "kept" } } }] }, scopeId: null })).id;
      await page.goto(`${app.url}tables?sheet=${encodeURIComponent(id)}`);
      await page.locator('[data-cell="A1"] .tg-cell__text', { hasText: "kept" }).waitFor(WAIT);
      // From the moment the file is chosen to the refusal: how long, and the
      // page's longest pause meanwhile, by a timer that ticks every 20 ms.
      await page.evaluate(() => {
        const w = window;
        w.__figures = null;
        document.addEventListener(
          "change",
          (e) => {
            if (!e.target.matches("[data-tables-import]")) return;
            const chosen = performance.now();
            let last = chosen;
            let longest = 0;
            const ticker = setInterval(() => {
              const now = performance.now();
              longest = Math.max(longest, now - last);
              last = now;
            }, 20);
            const seen = new MutationObserver(() => {
              if (![...document.querySelectorAll('[role="alert"]')].some((a) => a.textContent.includes("million.csv"))) return;
              seen.disconnect();
              clearInterval(ticker);
              w.__figures = { answered: performance.now() - chosen, longest: Math.max(longest, performance.now() - last) };
            });
            seen.observe(document.body, { childList: true, subtree: true, characterData: true });
          },
          { capture: true, once: true },
        );
      });
      const rows = Array.from({ length: 1_000_000 }, (_, i) => `${i},row ${i}`).join("\n");
      // Chosen from a file on disk, as a user does: the browser reads it itself, where a buffer
      // of 18 MB would first cross the driver's connection (slow on a busy machine).
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-million-"));
      const file = path.join(folder, "million.csv");
      fs.writeFileSync(file, rows);
      const notice = page.getByRole("alert").filter({ hasText: "Could not import million.csv" });
      let figures;
      try {
        await page.locator("[data-tables-import]").setInputFiles(file, { timeout: 120000 });
        await notice.waitFor(WAIT);
        figures = await page.waitForFunction(() => window.__figures, null, WAIT).then((h) => h.jsonValue());
      } finally {
        // The page reads the file from disk while it imports it: kept until the refusal came.
        fs.rmSync(folder, { recursive: true, force: true });
      }
      assert.match(await notice.innerText(), /more than 100,000 rows; a sheet imports at most 100,000/);
      assert.equal(await page.locator('[data-cell="A1"] .tg-cell__text').textContent(), "kept");
      await shotBoth(page, "exports-csv-refused");
      console.log(`# a million-row CSV (${(rows.length / 1e6).toFixed(1)} MB) refused ${Math.round(figures.answered)} ms after it was chosen; the page's longest pause meanwhile ${Math.round(figures.longest)} ms`);
    });

    await check("the read-back fixture stored as a document, exported from the Editor page's menu in every format, keeps every word for its readers", async () => {
      const readBack = path.join(__dirname, "..", "readback", "read_back.cjs");
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-menu-exports-"));
      try {
        execFileSync(process.execPath, [readBack, "--write", dir], { stdio: "inherit", timeout: 180_000 });
        const expected = JSON.parse(fs.readFileSync(path.join(dir, "expected.json"), "utf8"));
        // Only what the page writes is checked here: the workbook is the read-back test's own.
        delete expected.grid;
        for (const name of Object.values(expected.files)) fs.rmSync(path.join(dir, name));
        // The document as it is (its long right-to-left paragraph on the page its break starts,
        // which the editor keeps), and a landscape copy for Slides, which the menu offers only for one.
        const doc = JSON.parse(fs.readFileSync(path.join(dir, "document.json"), "utf8"));
        const portrait = JSON.stringify(doc);
        const landscape = JSON.parse(portrait);
        for (const section of landscape.root.children) section.page = { ...(section.page ?? {}), orientation: "landscape" };
        const lastText = (node) => (node.children ?? []).map((c) => (c.text ?? "") + lastText(c)).join("");
        const rtl = lastText(doc.root.children[doc.root.children.length - 1]);
        assert.ok(/\p{Script=Hebrew}/u.test(rtl), "the fixture's last page holds the right-to-left paragraph");
        // Each reflow pass is noted: the pages are checked once the reflow has laid them out.
        await page.addInitScript(() => {
          window.__reflowPasses = [];
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) if (entry.name === "lumra reflow pass") window.__reflowPasses.push(entry.detail?.changed === true);
          }).observe({ entryTypes: ["measure"] });
        });
        for (const [content, formats] of [[portrait, ["pdf", "docx", "md"]], [JSON.stringify(landscape), ["pptx"]]]) {
          const id = (await value(page, "create_document", { title: expected.title, docType: "document", content })).id;
          await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
          await page.locator(".lumrae-editor-content").getByText(expected.afterPageBreak).waitFor(WAIT);
          await page.waitForFunction(() => window.__reflowPasses.length > 0, null, WAIT);
          // The page breaks hold: the second part starts its page, and the right-to-left paragraph
          // stays on a page of its own.
          // (Pages out of view are not drawn, so their text is read from the document, not as drawn.)
          const pages = await page.locator(".lumrae-editor-content .editor-page").evaluateAll((els) => els.map((el) => el.textContent.trim()));
          assert.ok(pages.some((text) => text.startsWith(expected.afterPageBreak)), `a page starts with "${expected.afterPageBreak}"`);
          assert.equal(pages[pages.length - 1], rtl);
          for (const format of formats) {
            const item = { pdf: "PDF", docx: "Document", pptx: "Slides", md: "Markdown" }[format];
            await page.getByRole("button", { name: "Export document" }).click();
            const started = page.waitForEvent("download", { timeout: 60000 });
            await page.getByRole("menuitem", { name: new RegExp(`^${item}`) }).click();
            const file = await started;
            assert.equal(file.suggestedFilename(), `${expected.title}.${format}`);
            await file.saveAs(path.join(dir, expected.files[format]));
          }
        }
        const report = execFileSync(process.execPath, [readBack, dir], { encoding: "utf8", timeout: 400_000 });
        console.log(report.replace(/^/gm, "# "));
      } catch (err) {
        if (err.stdout) console.log(String(err.stdout).replace(/^/gm, "# "));
        throw err;
      } finally {
        if (!process.env.LUMRA_KEEP_EXPORTS) fs.rmSync(dir, { recursive: true, force: true });
      }
    });
  } finally {
    await browser.close().catch(() => {});
    app.stop();
  }
});
