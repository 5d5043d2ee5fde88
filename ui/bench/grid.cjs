// The Tables grid on the 100,000-cell workbook, against the real
// `lumra-ai --headless` in Debian's Chromium: first paint of the open
// workbook, scroll frame times, keystroke latency, commit-to-paint for a
// cell no formula reads and for A1 under the running total, and heap
// growth over 100 edits. Run by hand (`npm run bench:grid`):
//   LUMRA_APP_BINARY=build/app/src/lib/lumra-ai npm run bench:grid
"use strict";
const path = require("node:path");
process.env.LUMRA_APP_BINARY ||= path.resolve(__dirname, "..", "..", "build", "app", "src", "lib", "lumra-ai");
const { startApp, launchBrowser, openTab, invoke } = require("../tests/browser/harness.cjs");
const { bigWorkbook } = require("../tests/browser/big_workbook.cjs");

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const fmt = (x) => `${x.toFixed(1)} ms`;

// Resolves in the page once the cell shows the text and a frame has been painted after it.
function commitToPaint(page, key, text) {
  return page.evaluate(
    ({ key, text }) =>
      new Promise((resolve) => {
        const input = document.querySelector('[aria-label="Cell editor"]');
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        setter.call(input, text);
        input.dispatchEvent(new Event("input", { bubbles: true }));
        const start = performance.now();
        input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
        const check = () => {
          const el = document.querySelector(`[data-cell="${key}"] .tg-cell__text`);
          if (el && el.textContent === text && !document.querySelector('[aria-label="Cell editor"]')) {
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
          } else requestAnimationFrame(check);
        };
        check();
      }),
    { key, text },
  );
}

// In the page: `frames` animation frames, each scrolling the grid `px` down
// (and every fourth across); resolves with the time between frames.
function scrollFrames(frames, px) {
  return (resolve) => {
    const s = document.querySelector(".tg-scroll");
    const times = [];
    let last = performance.now();
    let n = 0;
    const step = () => {
      const now = performance.now();
      if (n > 0) times.push(now - last);
      last = now;
      if (n++ >= frames) return resolve(times);
      if (px > 0) {
        s.scrollTop += px;
        if (n % 4 === 0) s.scrollLeft = (n % 8) * 40;
      }
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  };
}

const framesIn = (page, frames, px) => page.evaluate(`new Promise((resolve) => (${scrollFrames})(${frames}, ${px})(resolve))`);

// Main-thread CPU per frame over 120 traced scroll frames: the renderer's
// top-level tasks summed between one frame's callback and the next.
async function tracedScrollCpu(context, page) {
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", (d) => events.push(...d.value));
  const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline", transferMode: "ReportEvents" });
  await framesIn(page, 120, 90);
  await cdp.send("Tracing.end");
  await complete;
  await cdp.detach();
  // Each frame runs the scroll's animation-frame callback once: those mark the frames.
  const starts = events.filter((e) => e.name === "FireAnimationFrame" && e.ph === "X");
  if (starts.length < 2) return { p50: NaN, p95: NaN };
  const tid = starts[0].tid;
  const marks = starts.filter((e) => e.tid === tid).map((e) => e.ts).sort((a, b) => a - b);
  const tasks = events.filter((e) => e.tid === tid && e.ph === "X" && e.name === "RunTask" && e.tdur !== undefined);
  const perFrame = new Array(marks.length - 1).fill(0);
  for (const t of tasks) {
    let lo = 0;
    let hi = marks.length - 1;
    if (t.ts < marks[0] || t.ts >= marks[hi]) continue;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (marks[mid] <= t.ts) lo = mid;
      else hi = mid;
    }
    perFrame[lo] += t.tdur / 1000;
  }
  return { p50: pct(perFrame, 50), p95: pct(perFrame, 95) };
}

(async () => {
  // No model server here: short start-up waits, as in the journeys, so the model start does not hold the backend.
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  // Wide enough that A to T are all in view: the edits below click T10 and A1.
  const context = await browser.newContext({ viewport: { width: 2200, height: 900 } });
  const figures = {};
  try {
    const page = await openTab(context, app, "tables");
    await page.getByRole("button", { name: "+ New Table" }).waitFor();
    const made = await invoke(page, "create_spreadsheet_cmd", { title: "Big ledger", data: bigWorkbook(), scopeId: null });
    if (!made.ok) throw new Error(JSON.stringify(made).slice(0, 300));

    // First paint: from the address to the first drawn cell (the list load, the workbook's first full pass, the grid).
    // Times in the page from the navigation: the list read, the first drawn
    // cell (the frame after it appears) and every value computed. Each load
    // waits for the values, so the next does not start behind a pass still running.
    await context.addInitScript(() => {
      const watch = () => {
        if (document.querySelector('[data-cell="A1"]') && window.__firstCell === undefined) window.__firstCell = performance.now();
        const b1 = document.querySelector('[data-cell="B1"] .tg-cell__text');
        if (b1 && b1.textContent === "2") window.__computed = performance.now();
        else requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
    const loads = [];
    for (let i = 0; i < 5; i++) {
      await page.goto(`${app.url}tables?sheet=${made.v.id}`);
      await page.waitForFunction(() => window.__computed !== undefined, null, { timeout: 60000 });
      loads.push(
        await page.evaluate(() => ({
          list: performance.getEntriesByName("tables-list-loaded")[0]?.startTime ?? NaN,
          request: (() => {
            const r = performance.getEntriesByType("resource").find((e) => e.name.includes("/ipc/get_spreadsheets"));
            return r ? { sent: r.startTime, first: r.responseStart, done: r.responseEnd } : null;
          })(),
          paint: window.__firstCell,
          values: window.__computed,
        })),
      );
    }
    figures.listRead = pct(loads.map((l) => l.list), 50);
    figures.listSent = pct(loads.map((l) => l.request?.sent ?? NaN), 50);
    figures.listFirstByte = pct(loads.map((l) => l.request?.first ?? NaN), 50);
    figures.listDone = pct(loads.map((l) => l.request?.done ?? NaN), 50);
    figures.firstPaint = pct(loads.map((l) => l.paint), 50);
    figures.valuesShown = pct(loads.map((l) => l.values), 50);
    // The machine's own pace first: frames with nothing to draw. On a loaded
    // machine these already miss 16.7 ms, and the scroll figures below read against them.
    const idle = await framesIn(page, 120, 0);
    figures.idleP95 = pct(idle, 95);
    figures.idleMax = Math.max(...idle);
    // Scroll: 240 frames moving 90 px each, down and across.
    const frames = await framesIn(page, 240, 90);
    figures.scrollP95 = pct(frames, 95);
    figures.scrollMax = Math.max(...frames);
    // The same scroll again under Chromium's tracing: main-thread CPU time per
    // frame, which other programs on the machine stretch far less than wall time.
    await page.evaluate(() => (document.querySelector(".tg-scroll").scrollTop = 0));
    figures.scrollCpu = await tracedScrollCpu(context, page);
    figures.cellElements = await page.evaluate(() => document.querySelectorAll("[data-cell]").length);
    await page.evaluate(() => {
      const s = document.querySelector(".tg-scroll");
      s.scrollTop = 0;
      s.scrollLeft = 0;
    });
    await page.waitForSelector('[data-cell="T10"]');

    // Keystroke: key press to the next painted frame in an open editor.
    await page.click('[data-cell="T10"]');
    await page.waitForSelector('[aria-label="Cell editor"]');
    const keys = [];
    for (let i = 0; i < 40; i++) {
      keys.push(
        await page.evaluate(
          () =>
            new Promise((resolve) => {
              const input = document.querySelector('[aria-label="Cell editor"]');
              const start = performance.now();
              const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
              setter.call(input, input.value + "k");
              input.dispatchEvent(new Event("input", { bubbles: true }));
              requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
            }),
        ),
      );
    }
    figures.keystrokeP95 = pct(keys, 95);
    await page.keyboard.press("Escape");

    // Commit to paint: T10 (nothing reads it) and A1 (the running total reads it down 5,000 rows).
    const plain = [];
    const rooted = [];
    for (let i = 0; i < 10; i++) {
      await page.click('[data-cell="T10"]');
      await page.waitForSelector('[aria-label="Cell editor"]');
      plain.push(await commitToPaint(page, "T10", `plain ${i}`));
      await page.click('[data-cell="A1"]');
      await page.waitForSelector('[aria-label="Cell editor"]');
      rooted.push(await commitToPaint(page, "A1", String(100 + i)));
    }
    figures.commitPlain = pct(plain, 50);
    figures.commitRunningTotal = pct(rooted, 50);

    // Heap growth over 100 edits, measured after a collection each side.
    const cdp = await context.newCDPSession(page);
    const heap = async () => {
      await cdp.send("HeapProfiler.collectGarbage");
      return (await cdp.send("Runtime.getHeapUsage")).usedSize;
    };
    const before = await heap();
    for (let i = 0; i < 100; i++) {
      await page.click(`[data-cell="C${(i % 20) + 2}"]`);
      await page.waitForSelector('[aria-label="Cell editor"]');
      await commitToPaint(page, `C${(i % 20) + 2}`, String(i));
    }
    figures.heapGrowthMB = ((await heap()) - before) / (1024 * 1024);
  } finally {
    await browser.close();
    app.stop();
  }
  console.log("Tables grid, 5,000 rows × A–T (100,000 cells):");
  console.log(`  from the address /tables?sheet=…, medians of 5 loads:`);
  console.log(`    get_spreadsheets sent ${fmt(figures.listSent)}, first byte ${fmt(figures.listFirstByte)}, last byte ${fmt(figures.listDone)}`);
  console.log(`    the list answered and read: ${fmt(figures.listRead)}`);
  console.log(`    first paint of the open workbook's cells: ${fmt(figures.firstPaint)}   goal < 1000 ms`);
  console.log(`    every value computed and drawn: ${fmt(figures.valuesShown)}`);
  console.log(`  idle frames (nothing to draw): p95 ${fmt(figures.idleP95)}, longest ${fmt(figures.idleMax)}`);
  console.log(`  scroll frames: p95 ${fmt(figures.scrollP95)}, longest ${fmt(figures.scrollMax)}   goal p95 ≤ 16.7 ms, none > 50 ms`);
  console.log(`  scroll main-thread CPU per frame (traced): median ${fmt(figures.scrollCpu.p50)}, p95 ${fmt(figures.scrollCpu.p95)}`);
  console.log(`  cell elements in the DOM after scrolling: ${figures.cellElements}`);
  console.log(`  keystroke to paint (p95 of 40): ${fmt(figures.keystrokeP95)}   goal < 16 ms`);
  console.log(`  commit to paint, a cell nothing reads (median of 10): ${fmt(figures.commitPlain)}   goal < 100 ms`);
  console.log(`  commit to paint, A1 under the running total (median of 10): ${fmt(figures.commitRunningTotal)}   goal < 100 ms`);
  console.log(`  heap growth over 100 edits: ${figures.heapGrowthMB.toFixed(1)} MB   goal < 50 MB`);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
