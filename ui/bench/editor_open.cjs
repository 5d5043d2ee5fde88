// The Editor page on documents of 30 and 100 pages, against the real
// `lumra-ai --headless` in Debian's Chromium, each figure beside a plain
// contenteditable holding the same HTML in the same run:
//   open:      from the in-application navigation to the first frame that
//              shows the document's pages, in a fresh browser context (the
//              page's code is fetched too), and again once it is loaded
//              (goals: 30 pages < 1 s, 100 < 2 s);
//   keystroke: from a key's event to the frame that shows it, p95 over the
//              keys typed at the end of the first page (goals < 16 and < 25 ms).
// Rounds alternate editor and plain page; medians are printed. Run by hand:
//   LUMRA_APP_BINARY=build/app/src/main/lumra-ai node ui/bench/editor_open.cjs [rounds] [keys]
"use strict";
const { startApp, launchBrowser, openTab, value } = require("../tests/browser/harness.cjs");
const { median, p95, fixed, documentOf, keyProbe, openEditor, openPlain, typeKeys, drawnEditor } = require("./editor_bench_common.cjs");

const ratio = (value, reference) => `${(value / reference).toFixed(2)}x`;

(async () => {
  const rounds = Number(process.argv[2] || 5);
  const keys = Number(process.argv[3] || 60);
  // PAGES=300,1000 times other sizes (how the open bound was chosen).
  const sizes = (process.env.PAGES || "30,100").split(",").map(Number);
  const app = await startApp();
  const browser = await launchBrowser();
  try {
    const setup = await openTab(await browser.newContext(), app, "chat");
    await setup.waitForFunction(() => window.__LUMRA_IPC__ !== undefined);
    const docs = {};
    for (const pages of sizes) {
      const content = documentOf(pages);
      const id = (await value(setup, "create_document", { title: `${pages} pages`, docType: "document", content })).id;
      docs[pages] = { id, bytes: content.length };
    }
    const results = {};
    for (const pages of sizes) {
      const r = { open: [], warmOpen: [], plainOpen: [], keys: [], plainKeys: [] };
      for (let round = 0; round < rounds; round++) {
        // The editor in a fresh context: nothing of the page is cached.
        const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
        await context.addInitScript(keyProbe);
        const page = await openTab(context, app, "documents");
        await page.waitForFunction(() => window.__LUMRA_IPC__ !== undefined);
        await page.locator(".docs-library__controls").waitFor({ timeout: 30000 });
        r.open.push(await openEditor(page, docs[pages].id));
        if (process.env.VERBOSE) console.log(`round ${round}: open ${r.open.at(-1).toFixed(0)} ms`);
        // Let the first reflow pass run before typing, as a reader would.
        await page.waitForTimeout(1500);
        r.keys.push(...(await typeKeys(page, ".lumrae-editor-content .editor-page:first-child p:last-of-type", keys)));
        // What the plain page shows: the editor's own drawing of the document and its styles.
        const drawn = await drawnEditor(page);
        // Opened again in the same page: the code is loaded, the document is not.
        await page.evaluate(() => { history.pushState({}, "", "/documents"); dispatchEvent(new PopStateEvent("popstate")); });
        await page.locator(".docs-library__controls").waitFor({ timeout: 30000 });
        r.warmOpen.push(await openEditor(page, docs[pages].id));
        await context.close();

        // The plain contenteditable in a fresh context of its own, with the same styles and fonts.
        const plainContext = await browser.newContext({ viewport: { width: 1440, height: 900 } });
        await plainContext.addInitScript(keyProbe);
        const plain = await openTab(plainContext, app, "documents");
        await plain.locator(".docs-library__controls").waitFor({ timeout: 30000 });
        r.plainOpen.push(await openPlain(plain, drawn.html, drawn.css));
        await plain.waitForTimeout(500);
        r.plainKeys.push(...(await typeKeys(plain, ".plain-box .editor-page:first-child p:last-of-type", keys)));
        await plainContext.close();
      }
      results[pages] = r;
    }
    console.log(`Editor page, ${rounds} rounds, ${keys} keys a round (ms; medians of the rounds, p95 of all keys)`);
    for (const pages of sizes) {
      const r = results[pages];
      console.log(
        `${String(pages).padStart(3)} pages (${(docs[pages].bytes / 1024).toFixed(0)} KB):` +
          ` open ${fixed(median(r.open))}, again ${fixed(median(r.warmOpen))} (plain ${fixed(median(r.plainOpen))}, ${ratio(median(r.warmOpen), median(r.plainOpen))})` +
          `   keystroke p95 ${fixed(p95(r.keys))} (plain ${fixed(p95(r.plainKeys))}, ${ratio(p95(r.keys), p95(r.plainKeys))}; goal at most 1.2x)` +
          `   median ${fixed(median(r.keys))} (plain ${fixed(median(r.plainKeys))})`,
      );
    }
  } finally {
    await browser.close();
    app.stop();
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
