// The page reflow of the Editor page on a 30-page document, against the real
// `lumra-ai --headless` in Debian's Chromium, each figure beside its reference:
//   pass:      the time of the reflow pass after 12 Enters at the top of page 1
//              (the whole document flows one page further; goal < 30 ms), read
//              from the pass's own timing where the build notes it, beside the
//              browser laying out the plain page after the same change, with
//              its parts (the heights read, the plan with its cuts, the plan
//              applied, the editor drawing it);
//   passes:    the passes that wrote to the pages after that edit (goal: the
//              pass and at most one follow-up), counted as batches of changes
//              to the pages, so a build without the timing is counted too;
//   frame:     the longest frame while the edit flows, and the pages drawn
//              taller than their paper once it rests (goal: none);
//   keystroke: from a key's event to the frame that shows it, p95 over keys
//              typed in page 1, beside a plain contenteditable holding the
//              same drawing (goal: at most 1.2 times the plain page).
// The machine may be busy: each figure is the median of the rounds. Run by hand:
//   LUMRA_APP_BINARY=build/app/src/main/lumra-ai node ui/bench/editor_reflow.cjs [rounds] [keys] [pages]
"use strict";
const { startApp, launchBrowser, openTab, value } = require("../tests/browser/harness.cjs");
const { median, p95, fixed, documentOf, keyProbe, openEditor, openPlain, typeKeys, drawnEditor } = require("./editor_bench_common.cjs");

const ENTERS = 12;
// The pages rest when nothing in them has changed for this long (the reflow waits 350 ms after typing).
const REST_MS = 1500;

// Installed in every page: the reflow's timings, the batches of changes to the
// pages, and the frame times.
function reflowProbe() {
  window.__reflow = { passes: [], batches: [], frames: [], lastChange: performance.now() };
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__reflow.passes.push({ at: entry.startTime, ms: entry.duration, ...(entry.detail || {}) });
    }).observe({ entryTypes: ["measure"] });
  } catch {
    // No observer: the batches still count the passes.
  }
  const watch = () => {
    const content = document.querySelector(".lumrae-editor-content");
    if (!content) return void setTimeout(watch, 50);
    new MutationObserver(() => {
      window.__reflow.lastChange = performance.now();
      window.__reflow.batches.push(performance.now());
    }).observe(content, { childList: true, subtree: true, characterData: true });
  };
  addEventListener("DOMContentLoaded", watch);
  let last = performance.now();
  const tick = (now) => {
    window.__reflow.frames.push({ at: now, ms: now - last });
    if (window.__reflow.frames.length > 4000) window.__reflow.frames.splice(0, 2000);
    last = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

const waitForRest = (page) =>
  page.waitForFunction((rest) => performance.now() - window.__reflow.lastChange > rest, REST_MS, { timeout: 60000, polling: 100 });

async function entersAtTop(page) {
  await page.locator(".lumrae-editor-content .editor-page:first-child p").first().click();
  await page.keyboard.press("Control+Home");
  await waitForRest(page);
  for (let i = 0; i < ENTERS; i++) {
    await page.keyboard.press("Enter");
    await page.waitForTimeout(30);
  }
  const typed = await page.evaluate(() => performance.now());
  await waitForRest(page);
  return page.evaluate((typed) => {
    const r = window.__reflow;
    // Changes after the typing's own frame are the reflow's.
    const batches = r.batches.filter((at) => at > typed + 50);
    const passes = r.passes.filter((p) => p.at > typed);
    const frames = r.frames.filter((f) => f.at > typed).map((f) => f.ms);
    const drawn = [...document.querySelectorAll(".lumrae-editor-content .editor-page")];
    // A page is drawn at least its paper's height and grows with content that does not fit.
    const overflowing = drawn.filter((el) => el.offsetHeight > parseFloat(el.style.minHeight) + 1).length;
    return { batches: batches.length, passes, longestFrame: frames.length ? Math.max(...frames) : 0, pages: drawn.length, overflowing };
  }, typed);
}

// The reference for a pass: the browser laying out the plain page after the
// same change (12 empty paragraphs at the top of its first page), once.
async function plainLayoutOfEnters(page) {
  return page.evaluate(async (enters) => {
    const box = document.querySelector(".plain-box");
    const first = box.querySelector(".editor-page p");
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    box.offsetHeight;
    const t0 = performance.now();
    for (let i = 0; i < enters; i++) {
      const p = document.createElement("p");
      p.className = first.className;
      p.append(document.createElement("br"));
      first.before(p);
    }
    box.offsetHeight;
    return performance.now() - t0;
  }, ENTERS);
}

(async () => {
  const rounds = Number(process.argv[2] || 5);
  const keys = Number(process.argv[3] || 40);
  const pageCount = Number(process.argv[4] || 30);
  const app = await startApp();
  const browser = await launchBrowser();
  try {
    const setup = await openTab(await browser.newContext(), app, "chat");
    await setup.waitForFunction(() => window.__LUMRA_IPC__ !== undefined);
    const r = { pass: [], measure: [], write: [], heights: [], apply: [], passes: [], writing: [], batches: [], frame: [], keys: [], plainKeys: [], plainLayout: [], pages: [], overflowing: [] };
    for (let round = 0; round < rounds; round++) {
      // A fresh document a round: the last round's Enters are not in it.
      const id = (await value(setup, "create_document", { title: `${pageCount} pages, round ${round + 1}`, docType: "document", content: documentOf(pageCount) })).id;
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      await context.addInitScript(keyProbe);
      await context.addInitScript(reflowProbe);
      const page = await openTab(context, app, "documents");
      await page.waitForFunction(() => window.__LUMRA_IPC__ !== undefined);
      await page.locator(".docs-library__controls").waitFor({ timeout: 30000 });
      await openEditor(page, id);
      await waitForRest(page);
      r.keys.push(...(await typeKeys(page, ".lumrae-editor-content .editor-page:first-child p:nth-of-type(2)", keys)));
      await waitForRest(page);
      const drawn = await drawnEditor(page);
      const flow = await entersAtTop(page);
      const writing = flow.passes.filter((p) => p.changed);
      if (flow.passes.length > 0) {
        r.pass.push(flow.passes[0].ms);
        if (flow.passes[0].measureMs !== undefined) {
          r.measure.push(flow.passes[0].measureMs);
          r.write.push(flow.passes[0].writeMs);
        }
        if (flow.passes[0].heightsMs !== undefined) {
          r.heights.push(flow.passes[0].heightsMs);
          r.apply.push(flow.passes[0].applyMs);
        }
      }
      r.passes.push(flow.passes.length);
      r.writing.push(writing.length);
      r.batches.push(flow.batches);
      r.frame.push(flow.longestFrame);
      r.pages.push(flow.pages);
      r.overflowing.push(flow.overflowing);
      if (process.env.VERBOSE) console.log(`round ${round + 1}:`, JSON.stringify(flow));
      await context.close();

      const plainContext = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      await plainContext.addInitScript(keyProbe);
      const plain = await openTab(plainContext, app, "documents");
      await plain.locator(".docs-library__controls").waitFor({ timeout: 30000 });
      await openPlain(plain, drawn.html, drawn.css);
      await plain.waitForTimeout(500);
      r.plainKeys.push(...(await typeKeys(plain, ".plain-box .editor-page:first-child p:nth-of-type(2)", keys)));
      r.plainLayout.push(await plainLayoutOfEnters(plain));
      await plainContext.close();
    }
    const keyP95 = p95(r.keys);
    const plainP95 = p95(r.plainKeys);
    console.log(`Page reflow at ${pageCount} pages, ${rounds} rounds (ms; medians of the rounds, p95 of all keys)`);
    console.log(`  pass after ${ENTERS} Enters at the top of page 1: ${r.pass.length ? fixed(median(r.pass)) : "    n/a"}   (goal < 30; the browser laying out the plain page after the same change ${fixed(median(r.plainLayout))})` +
        (r.measure.length ? `; reading ${fixed(median(r.measure))}, writing ${fixed(median(r.write))}` : ""));
    if (r.heights.length) {
      console.log(`    reading: heights ${fixed(median(r.heights))}, the plan with its cuts ${fixed(median(r.measure.map((m, i) => m - r.heights[i])))};` +
        ` writing: the plan applied ${fixed(median(r.apply))}, the editor drawing it ${fixed(median(r.write.map((w, i) => w - r.apply[i])))}`);
    }
    console.log(`  passes after the edit: ${median(r.passes)}, of which writing ${median(r.writing)}; batches of page changes ${median(r.batches)}   (goal: at most 2)`);
    console.log(`  longest frame while it flows: ${fixed(median(r.frame))}; pages after: ${median(r.pages)}, overflowing ${Math.max(...r.overflowing)} (goal 0)`);
    console.log(`  keystroke p95 ${fixed(keyP95)} (plain ${fixed(plainP95)}, ${(keyP95 / plainP95).toFixed(2)}x; goal at most 1.2x)   median ${fixed(median(r.keys))} (plain ${fixed(median(r.plainKeys))})`);
  } finally {
    await browser.close();
    app.stop();
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
