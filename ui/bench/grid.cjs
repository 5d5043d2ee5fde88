// The Tables grid on the 100,000-cell workbook, against the real
// `lumra-ai --headless` in Debian's Chromium: first paint of the open
// workbook, scroll frame times, keystroke latency, commit-to-paint for a
// cell no formula reads and for A1 under the running total (the Enter
// key's event timing), and heap growth over 100 edits. Run by hand
// (`npm run bench:grid`):
//   LUMRA_APP_BINARY=build/app/src/main/lumra-ai npm run bench:grid
// With LUMRA_GRID_BENCH=scroll only the scroll part runs (one load, no
// edits), for working on the scroll alone; with LUMRA_GRID_BENCH=commit
// only the edits, and with LUMRA_GRID_TRACE also a traced and profiled run
// of A1 edits, printed task by task (the trace and profile are written out;
// LUMRA_GRID_TRACE_CELL=T10 traces edits of that cell instead).
"use strict";
const path = require("node:path");
process.env.LUMRA_APP_BINARY ||= path.resolve(__dirname, "..", "..", "build", "app", "src", "main", "lumra-ai");
const { startApp, launchBrowser, openTab, invoke } = require("../tests/browser/harness.cjs");
const { bigWorkbook } = require("../tests/browser/big_workbook.cjs");

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const fmt = (x) => `${x.toFixed(1)} ms`;
const scrollOnly = process.env.LUMRA_GRID_BENCH === "scroll";
const commitOnly = process.env.LUMRA_GRID_BENCH === "commit";

// Commits the open editor with a real Enter key. Commit to paint is the
// key's duration as the browser's event timing gives it: from the key
// press to the frame presented after its handler ran, in steps of 8 ms; a
// key under 16 ms is not reported and counts as 16. Also answered: when
// the page was free again after it (the save's writing out of the workbook
// runs right after that frame).
async function commitToPaint(page, key, text) {
  await page.evaluate((text) => {
    window.__enterDurations = [];
    if (!window.__enterObserver) {
      window.__enterObserver = new PerformanceObserver((list) => {
        for (const e of list.getEntries()) if (e.name === "keydown") window.__enterDurations.push(e.duration);
      });
      window.__enterObserver.observe({ type: "event", durationThreshold: 16 });
      window.addEventListener("keydown", (e) => (window.__keyAt = e.timeStamp), true);
    }
    const input = document.querySelector('[aria-label="Cell editor"]');
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
  await page.keyboard.press("Enter");
  const free = await page.evaluate(
    ({ key, text }) =>
      new Promise((resolve) => {
        const check = () => {
          const el = document.querySelector(`[data-cell="${key}"] .tg-cell__text`);
          if (el && el.textContent === text && !document.querySelector('[aria-label="Cell editor"]')) {
            requestAnimationFrame(() =>
              setTimeout(() => {
                if (window.__markKeys) performance.mark("edit-free");
                resolve(performance.now() - window.__keyAt);
              }, 0),
            );
          } else requestAnimationFrame(check);
        };
        check();
      }),
    { key, text },
  );
  // The entry comes with the next report after the frame, or not at all under 16 ms.
  await page.waitForFunction(() => window.__enterDurations.length > 0, null, { timeout: 500 }).catch(() => {});
  const durations = await page.evaluate(() => window.__enterDurations);
  return { paint: durations.length > 0 ? Math.max(...durations) : 16, free };
}

// In the page: `frames` animation frames, each scrolling the grid `px` down
// (and every fourth across). For each frame: how long it took, from its own
// start (the timestamp Chromium hands every callback of the frame) to the
// end of its rendering on the main thread (a message posted from the
// callback runs once the frame's style, layout and paint are done); the gap
// to the next frame's timestamp (a frame the display had to skip shows as
// two or more display frames); and the gap between callback starts by the
// wall clock, which also carries how late the main thread got to each.
function scrollFrames(frames, px) {
  return (resolve) => {
    const s = document.querySelector(".tg-scroll");
    const durations = [];
    const stamps = [];
    const starts = [];
    const done = new MessageChannel();
    let frameStart = 0;
    done.port1.onmessage = () => durations.push(performance.now() - frameStart);
    let lastStamp = 0;
    let lastStart = 0;
    let n = 0;
    const step = (stamp) => {
      const start = performance.now();
      if (n > 0) {
        stamps.push(stamp - lastStamp);
        starts.push(start - lastStart);
      }
      lastStamp = stamp;
      lastStart = start;
      if (n++ >= frames) {
        done.port1.close();
        return resolve({ durations, stamps, starts });
      }
      frameStart = stamp;
      if (px > 0) {
        s.scrollTop += px;
        if (n % 4 === 0) s.scrollLeft = (n % 8) * 40;
      }
      done.port2.postMessage(0);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  };
}

// Display frames each gap spans, on a display whose frame lasts `period`: 1 when on time.
const framesSpanned = (gaps, period) => gaps.map((g) => Math.max(1, Math.round(g / period)));

const framesIn = (page, frames, px) => page.evaluate(`new Promise((resolve) => (${scrollFrames})(${frames}, ${px})(resolve))`);

// Main-thread CPU per frame over 120 traced scroll frames: the renderer's
// top-level tasks summed from the start of one frame's rendering task (the
// one that runs its scroll events, animation-frame callbacks, style, layout
// and paint) to the start of the next: a frame's own rendering and whatever
// ran before the next one (a render React scheduled, the driver's message).
// Cut at the callbacks instead, a frame's style and layout, which its scroll
// event forces, would count to one frame and its paint, after the callback,
// to the next: one heavy frame read as two half-heavy ones. Also: the frames
// the display compositor drew and swapped over the same span; and what
// Chromium's own frame reporter says became of each display frame:
// presented with the page's new content, or dropped (the display showed
// the previous picture again).
// `px` 0 traces frames with nothing to draw: the reference the scroll's figures read against.
let traceSerial = 0;
async function tracedScrollCpu(context, page, px = 90) {
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", (d) => events.push(...d.value));
  const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline,disabled-by-default-devtools.timeline.frame,viz", transferMode: "ReportEvents" });
  await framesIn(page, 120, px);
  await cdp.send("Tracing.end");
  await complete;
  await cdp.detach();
  if (process.env.LUMRA_GRID_TRACE) require("node:fs").writeFileSync(`${process.env.LUMRA_GRID_TRACE}-${traceSerial++}.json`, JSON.stringify(events));
  // Each frame runs the scroll's animation-frame callback once: those find the frames.
  const callbacks = events.filter((e) => e.name === "FireAnimationFrame" && e.ph === "X");
  if (callbacks.length < 2) return { p50: NaN, p95: NaN, mean: NaN, frames: 0, swaps: 0, presented: 0, dropped: 0, layouts: [], byKind: {}, scrollEventsP50: NaN };
  // The scrolled page's main thread runs the callback every frame; another page of the browser may run one now and then.
  const perThread = new Map();
  for (const e of callbacks) perThread.set(e.tid, (perThread.get(e.tid) ?? 0) + 1);
  const tid = [...perThread].sort((a, b) => b[1] - a[1])[0][0];
  const tasks = events.filter((e) => e.tid === tid && e.ph === "X" && e.name === "RunTask" && e.tdur !== undefined).sort((a, b) => a.ts - b.ts);
  // A frame starts with the task its callback runs in.
  const marks = callbacks
    .filter((e) => e.tid === tid)
    .map((e) => tasks.find((t) => t.ts <= e.ts && e.ts < t.ts + t.dur)?.ts ?? e.ts)
    .sort((a, b) => a - b);
  const frameOf = (ts) => {
    let lo = 0;
    let hi = marks.length - 1;
    if (ts < marks[0] || ts >= marks[hi]) return -1;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (marks[mid] <= ts) lo = mid;
      else hi = mid;
    }
    return lo;
  };
  const perFrame = new Array(marks.length - 1).fill(0);
  // Layouts of the page per frame, forced ones included.
  const layouts = new Array(marks.length - 1).fill(0);
  for (const l of events.filter((e) => e.tid === tid && e.ph === "X" && e.name === "Layout")) {
    const i = frameOf(l.ts);
    if (i >= 0) layouts[i]++;
  }
  for (const t of tasks) {
    const i = frameOf(t.ts);
    if (i >= 0) perFrame[i] += t.tdur / 1000;
  }
  // Frames by what they did: laid out new lines; repainted what was laid out
  // (the browser records the scrolled content again each time the view has
  // moved some 500 px past what it recorded); neither, the browser's scroll
  // alone. And per frame, the scroll events' time, their listeners included.
  const painted = new Array(marks.length - 1).fill(false);
  const scrollEvents = new Array(marks.length - 1).fill(0);
  for (const e of events) {
    if (e.tid !== tid || e.ph !== "X") continue;
    const i = e.name === "Paint" || e.name === "EventDispatch" ? frameOf(e.ts) : -1;
    if (i < 0) continue;
    if (e.name === "Paint") painted[i] = true;
    else if (e.args?.data?.type === "scroll") scrollEvents[i] += e.dur / 1000;
  }
  const kinds = { layout: [], paint: [], scroll: [] };
  perFrame.forEach((ms, i) => kinds[layouts[i] > 0 ? "layout" : painted[i] ? "paint" : "scroll"].push(ms));
  const byKind = Object.fromEntries(Object.entries(kinds).map(([k, list]) => [k, { frames: list.length, p50: list.length ? pct(list, 50) : NaN }]));
  const swaps = events.filter((e) => e.name === "Display::DrawAndSwap" && e.ph === "X" && e.ts > marks[0] && e.ts < marks[marks.length - 1]);
  // One report per display frame that carried main-thread work; the compositor's
  // own frames in between (the scroll has none) report as partial updates.
  const reports = events.filter(
    (e) => e.name === "PipelineReporter" && e.ph === "b" && e.ts > marks[0] && e.ts < marks[marks.length - 1] && e.args?.frame_reporter,
  );
  const state = (name) => reports.filter((e) => e.args.frame_reporter.state === name).length;
  return {
    p50: pct(perFrame, 50),
    p95: pct(perFrame, 95),
    mean: perFrame.reduce((a, b) => a + b, 0) / perFrame.length,
    frames: marks.length - 1,
    swaps: swaps.length,
    presented: state("STATE_PRESENTED_ALL"),
    dropped: state("STATE_DROPPED"),
    layouts,
    byKind,
    scrollEventsP50: pct(scrollEvents, 50),
  };
}

// The traced scroll and its idle frames, `rounds` times over (the view back
// at the top before each), and the round whose scroll-to-idle ratio at the
// median is the middle one: one round moves by a few tenths of a
// millisecond with whatever else the machine does.
async function tracedRounds(context, page, rounds) {
  const list = [];
  for (let i = 0; i < rounds; i++) {
    await page.evaluate(() => {
      const s = document.querySelector(".tg-scroll");
      s.scrollTop = 0;
      s.scrollLeft = 0;
    });
    await page.waitForTimeout(300);
    const idle = await tracedScrollCpu(context, page, 0);
    const scroll = await tracedScrollCpu(context, page);
    list.push({ idle, scroll });
  }
  const ratio = (r) => r.scroll.p50 / r.idle.p50;
  return [...list].sort((a, b) => ratio(a) - ratio(b))[Math.floor(list.length / 2)];
}

// Edits of one cell (A1 unless told) under Chromium's tracing: each edit's main-thread tasks from the
// key (a mark the page sets as the key arrives) to the page free again (a
// mark where the bench's wait ends), with what each task spent most in.
// Prints the edit whose span is the median, and per kind of work the
// median over the edits.
async function tracedCommits(context, page, count, cell = "A1") {
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", (d) => events.push(...d.value));
  const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await page.evaluate(() => {
    if (window.__markKeys) return;
    window.__markKeys = true;
    window.addEventListener("keydown", (e) => e.key === "Enter" && performance.mark("edit-key"), true);
  });
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  await cdp.send("Tracing.start", {
    categories: "devtools.timeline,disabled-by-default-devtools.timeline,blink.user_timing,v8.execute,blink,cc,gpu",
    transferMode: "ReportEvents",
  });
  for (let i = 0; i < count; i++) {
    await page.click(`[data-cell="${cell}"]`);
    await page.waitForSelector('[aria-label="Cell editor"]');
    await page.waitForTimeout(300);
    await commitToPaint(page, cell, String(500 + i));
  }
  await cdp.send("Tracing.end");
  await complete;
  const { profile } = await cdp.send("Profiler.stop");
  await cdp.detach();
  require("node:fs").writeFileSync(`${process.env.LUMRA_GRID_TRACE}-commit.json`, JSON.stringify(events));
  require("node:fs").writeFileSync(`${process.env.LUMRA_GRID_TRACE}-commit.cpuprofile`, JSON.stringify(profile));
  const keys = events.filter((e) => e.name === "edit-key").map((e) => e.ts).sort((a, b) => a - b);
  const frees = events.filter((e) => e.name === "edit-free").map((e) => e.ts).sort((a, b) => a - b);
  const tid = events.find((e) => e.name === "edit-key")?.tid;
  const main = events.filter((e) => e.tid === tid && e.ph === "X" && e.dur !== undefined).sort((a, b) => a.ts - b.ts);
  const tasks = main.filter((e) => e.name === "RunTask").sort((a, b) => a.ts - b.ts);
  const kinds = ["EventDispatch", "FunctionCall", "TimerFire", "FireAnimationFrame", "UpdateLayoutTree", "Layout", "PrePaint", "Paint", "Layerize", "Commit", "MinorGC", "MajorGC", "V8.GC_SCAVENGER", "ParseHTML", "XHRLoad", "ResourceSendRequest"];
  const edits = keys.map((key) => {
    const free = frees.find((f) => f > key) ?? key;
    // The mark is set inside the key's own task: that task starts a little before it.
    const inTasks = tasks.filter((t) => t.ts + t.dur > key && t.ts < free);
    const by = {};
    for (const k of kinds) by[k] = 0;
    // A kind nested in itself (a Paint inside a Paint) counts once.
    const until = {};
    for (const e of main) {
      if (e.ts + e.dur <= key || e.ts >= free || !(e.name in by) || e.ts < (until[e.name] ?? 0)) continue;
      by[e.name] += e.dur / 1000;
      until[e.name] = e.ts + e.dur;
    }
    const busy = inTasks.reduce((sum, t) => sum + (t.tdur ?? t.dur) / 1000, 0);
    const list = inTasks.filter((t) => t.dur >= 500).map((t) => {
      const inside = main.filter((e) => e !== t && e.ts >= t.ts && e.ts + e.dur <= t.ts + t.dur && e.name !== "RunTask" && e.dur >= 300);
      const top = inside
        .sort((a, b) => b.dur - a.dur)
        .slice(0, 4)
        .map((e) => `${e.name}${e.args?.data?.type ? `(${e.args.data.type})` : ""} ${(e.dur / 1000).toFixed(1)}`)
        .join(", ");
      return `+${((t.ts - key) / 1000).toFixed(1)} ms: ${(t.dur / 1000).toFixed(1)} ms${top ? ` [${top}]` : ""}`;
    });
    return { span: (free - key) / 1000, busy, by, list };
  });
  // Script by function (self time) over the edits' spans, per edit.
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  let at = profile.startTime;
  for (let i = 0; i < profile.samples.length; i++) {
    at += profile.timeDeltas[i];
    const dt = i + 1 < profile.timeDeltas.length ? profile.timeDeltas[i + 1] : 0;
    if (!keys.some((k) => at >= k && at < (frees.find((f) => f > k) ?? k))) continue;
    const f = nodes.get(profile.samples[i]).callFrame;
    const name = `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber}:${f.columnNumber}`;
    self.set(name, (self.get(name) ?? 0) + dt / 1000 / keys.length);
  }
  edits.script = [...self].sort((a, b) => b[1] - a[1]).slice(0, 25);
  return edits;
}

// A grid of the same rows and columns as the one scrolled, at the same
// sizes and offsets, laid out once and never changed, with no script: the
// browser's own cost of scrolling what it has already laid out, the floor
// under the grid's scroll frames. Built in the page, as the markup of
// 100,000 cells would be a long string to send. With `sticky`, the column
// and row headers sit in sticky layers over the body as the grid's do: the
// floor for that structure, whose headers the browser moves on every
// scroll.
function staticGrid({ rows, cols, rowHeaderW, headerH, sticky }) {
  document.body.innerHTML = "";
  const style = document.createElement("style");
  style.textContent = `body{margin:0;font:13px sans-serif}.tg-scroll{position:absolute;inset:0;overflow:auto;will-change:scroll-position;background:#fff}
    .r{position:absolute;left:${rowHeaderW}px;top:0;height:28px;width:${cols * 100}px;display:flex;contain:size layout style}
    .c{width:100px;flex:none;box-sizing:border-box;padding:0 6px 3px;display:flex;align-items:flex-end;border-right:1px solid #ddd;border-bottom:1px solid #ddd}
    .l{width:0;height:0;overflow:visible}.lt{position:sticky;top:0;z-index:3}.ll{position:sticky;left:0;z-index:2}.lc{position:sticky;top:0;left:0;z-index:4}.lb{position:absolute;top:0;left:0;z-index:1}
    .h{position:absolute;top:0;box-sizing:border-box;display:flex;align-items:center;justify-content:center;background:#f4f4f4;border-right:1px solid #ddd;border-bottom:1px solid #ddd;font-size:12px}`;
  document.head.append(style);
  const scroller = document.createElement("div");
  scroller.className = "tg-scroll";
  const canvas = document.createElement("div");
  canvas.style.cssText = `position:relative;width:${rowHeaderW + cols * 100}px;height:${headerH + rows * 28}px`;
  const layer = (cls) => {
    const el = document.createElement("div");
    el.className = `l ${cls}`;
    canvas.append(el);
    return el;
  };
  const header = (into, text, css) => {
    const el = document.createElement("div");
    el.className = "h";
    el.style.cssText = css;
    el.textContent = text;
    into.append(el);
  };
  const top = sticky ? layer("lt") : null;
  const left = sticky ? layer("ll") : null;
  const corner = sticky ? layer("lc") : null;
  const body = sticky ? layer("lb") : canvas;
  if (sticky) {
    for (let c = 0; c < cols; c++) header(top, String.fromCharCode(65 + (c % 26)), `left:${rowHeaderW + c * 100}px;width:100px;height:${headerH}px`);
    for (let r = 0; r < rows; r++) header(left, String(r + 1), `left:0;transform:translateY(${headerH + r * 28}px);width:${rowHeaderW}px;height:28px`);
    header(corner, "", `left:0;width:${rowHeaderW}px;height:${headerH}px`);
  }
  for (let r = 0; r < rows; r++) {
    const line = document.createElement("div");
    line.className = "r";
    line.style.transform = `translateY(${headerH + r * 28}px)`;
    for (let c = 0; c < cols; c++) {
      const cell = document.createElement("div");
      cell.className = "c";
      const text = document.createElement("span");
      text.textContent = String((r * (c + 3)) % 97);
      cell.append(text);
      line.append(cell);
    }
    body.append(line);
  }
  scroller.append(canvas);
  document.body.append(scroller);
  return scroller.scrollHeight;
}

// "1 layout: 118 frames, 2: 2" from a list of per-frame counts.
function countsOf(list) {
  const by = new Map();
  for (const n of list) by.set(n, (by.get(n) ?? 0) + 1);
  return [...by.entries()].sort((a, b) => a[0] - b[0]).map(([n, frames]) => `${n} layout${n === 1 ? "" : "s"}: ${frames} frames`).join(", ");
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
    for (let i = 0; i < (scrollOnly || commitOnly ? 1 : 5); i++) {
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
    if (!commitOnly) {
      // The machine's own pace first: frames with nothing to draw. On a loaded
      // machine these already miss 16.7 ms, and the scroll figures below read against them.
      const idle = await framesIn(page, 120, 0);
      const period = pct(idle.stamps, 50);
      figures.period = period;
      figures.idleStartP95 = pct(idle.starts, 95);
      figures.idleStartMax = Math.max(...idle.starts);
      // Scroll: three passes of 240 frames moving 90 px each, down and across,
      // from the top; one pass's p95 moves by a few milliseconds with whatever
      // else the machine does, so the figure is the middle pass's. The page's
      // clock is coarsened to about 0.1 ms, so raw gaps read 16.6 to 16.8 ms at
      // 60 Hz: gaps are counted in display frames.
      const passes = [];
      for (let i = 0; i < 3; i++) {
        await page.evaluate(() => {
          const s = document.querySelector(".tg-scroll");
          s.scrollTop = 0;
          s.scrollLeft = 0;
        });
        await page.waitForTimeout(300);
        passes.push(await framesIn(page, 240, 90));
    }
    const byP95 = [...passes].sort((a, b) => pct(a.durations, 95) - pct(b.durations, 95));
    const frames = byP95[1];
    const all = passes.flatMap((p) => p.durations);
    const spanned = passes.flatMap((p) => framesSpanned(p.stamps, period));
    figures.scrollP95s = passes.map((p) => pct(p.durations, 95));
    figures.scrollP95 = pct(frames.durations, 95);
    figures.scrollMax = Math.max(...all);
    figures.scrollP50 = pct(all, 50);
    figures.idleP95 = pct(idle.durations, 95);
    figures.scrollMissed = spanned.reduce((sum, k) => sum + k - 1, 0);
    // A frame as the display shows it: from one frame's start to the next,
    // a whole number of display frames (one when the page kept up).
    figures.shownP95 = pct(spanned, 95) * period;
    figures.shownMax = Math.max(...spanned) * period;
    figures.scrollFrames = spanned.length;
    figures.scrollStartP95 = pct(passes.flatMap((p) => p.starts), 95);
    figures.scrollStartMax = Math.max(...passes.flatMap((p) => p.starts));
    // The same scroll again under Chromium's tracing: main-thread CPU time per
    // frame, which other programs on the machine stretch far less than wall time.
    const rounds = Number(process.env.LUMRA_GRID_ROUNDS || 3);
    ({ idle: figures.idleCpu, scroll: figures.scrollCpu } = await tracedRounds(context, page, rounds));
    figures.tracedRounds = rounds;
    figures.cellElements = await page.evaluate(() => document.querySelectorAll("[data-cell]").length);
    // The reference: as many rows and columns as the sheet's, as many columns as the grid draws.
    const shape = await page.evaluate(() => ({
      rows: Number(document.querySelector(".tg-scroll").getAttribute("aria-rowcount")),
      cols: document.querySelector(".tg-layer--body .tg-row")?.children.length ?? 20,
      rowHeaderW: document.querySelector(".tg-rowhead")?.getBoundingClientRect().width ?? 48,
      headerH: document.querySelector(".tg-colhead")?.getBoundingClientRect().height ?? 28,
    }));
    figures.staticShape = shape;
    const reference = async (sticky) => {
      const stillContext = await browser.newContext({ viewport: { width: 2200, height: 900 } });
      const still = await stillContext.newPage();
      await still.setContent("<!doctype html><title>static grid</title>");
      await still.evaluate(staticGrid, { ...shape, sticky });
      await still.waitForTimeout(300);
      const traced = await tracedRounds(stillContext, still, rounds);
      await stillContext.close();
      return traced;
    };
    ({ idle: figures.staticIdleCpu, scroll: figures.staticScrollCpu } = await reference(false));
    ({ idle: figures.stickyIdleCpu, scroll: figures.stickyScrollCpu } = await reference(true));
    }
    if (!scrollOnly) {
      await page.evaluate(() => {
        const s = document.querySelector(".tg-scroll");
        s.scrollTop = 0;
        s.scrollLeft = 0;
      });
      await page.waitForSelector('[data-cell="T10"]');

      // Keystroke: a key typed into the open editor as a frame starts, to the
      // end of that frame's rendering (its style, layout and paint, after
      // which the timer task runs): the keystroke's own work through paint,
      // which must fit in one frame for the key to show in the next. And the
      // same from a moment with no relation to the display, which also waits
      // for the next frame to begin.
      await page.click('[data-cell="T10"]');
      await page.waitForSelector('[aria-label="Cell editor"]');
      const typeKey = () => {
        const input = document.querySelector('[aria-label="Cell editor"]');
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        setter.call(input, input.value + "k");
        input.dispatchEvent(new Event("input", { bubbles: true }));
      };
      const keys = [];
      const keysAnyTime = [];
      for (let i = 0; i < 40; i++) {
        keys.push(
          await page.evaluate(
            `new Promise((resolve) => requestAnimationFrame(() => {
              const start = performance.now();
              (${typeKey})();
              setTimeout(() => resolve(performance.now() - start), 0);
            }))`,
          ),
        );
        keysAnyTime.push(
          await page.evaluate(
            `new Promise((resolve) => {
              const start = performance.now();
              (${typeKey})();
              requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
            })`,
          ),
        );
      }
      figures.keystrokeP95 = pct(keys, 95);
      figures.keystrokeAnyTimeP95 = pct(keysAnyTime, 95);
      await page.keyboard.press("Escape");

      // Commit to paint: T10 (nothing reads it) and A1 (the running total reads
      // it down 5,000 rows). Each entry is committed after the editor has been
      // open for 300 ms, the least a person takes to type one; and again with
      // each committed the moment its editor opens, right after the last
      // entry's save, when nothing could be made ready while the page was idle.
      const commits = async (typing) => {
        const plain = [];
        const rooted = [];
        for (let i = 0; i < 10; i++) {
          for (const [key, text, into] of [["T10", `plain ${typing} ${i}`, plain], ["A1", String(100 + typing + i), rooted]]) {
            await page.click(`[data-cell="${key}"]`);
            await page.waitForSelector('[aria-label="Cell editor"]');
            if (typing) await page.waitForTimeout(typing);
            into.push(await commitToPaint(page, key, text));
          }
        }
        const median = (list, field) => pct(list.map((x) => x[field]), 50);
        return { plain: median(plain, "paint"), rooted: median(rooted, "paint"), plainFree: median(plain, "free"), rootedFree: median(rooted, "free") };
      };
      const typed = await commits(300);
      const backToBack = await commits(0);
      figures.commitPlain = typed.plain;
      figures.commitRunningTotal = typed.rooted;
      figures.commitPlainFree = typed.plainFree;
      figures.commitRunningTotalFree = typed.rootedFree;
      figures.commitPlainBackToBack = backToBack.plain;
      figures.commitRunningTotalBackToBack = backToBack.rooted;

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
      if (commitOnly && process.env.LUMRA_GRID_TRACE) figures.tracedEdits = await tracedCommits(context, page, 9, process.env.LUMRA_GRID_TRACE_CELL || "A1");
    }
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
  if (!commitOnly) {
    console.log(`  display frame: ${fmt(figures.period)} (median gap between idle frames)`);
    console.log(`  scroll frames as shown, frame start to the next (3 passes of 240): p95 ${fmt(figures.shownP95)}, longest ${fmt(figures.shownMax)}   goal p95 ≤ 16.7 ms, none > 50 ms`);
    console.log(`    display frames skipped between frame starts: ${figures.scrollMissed} in ${figures.scrollFrames}`);
    console.log(`    traced pass of ${figures.scrollCpu.frames} frames: presented with new content ${figures.scrollCpu.presented}, dropped ${figures.scrollCpu.dropped} (Chromium's frame reporter); drawn and swapped by the display compositor ${figures.scrollCpu.swaps}`);
    console.log(`  scroll frame work, start to rendered: p95 ${fmt(figures.scrollP95)} (middle of 3 passes: ${figures.scrollP95s.map(fmt).join(", ")}), longest ${fmt(figures.scrollMax)}`);
    console.log(`    median ${fmt(figures.scrollP50)}; frames with nothing to draw: p95 ${fmt(figures.idleP95)}`);
    console.log(`    callback start by the wall clock: p95 ${fmt(figures.scrollStartP95)}, longest ${fmt(figures.scrollStartMax)} (idle: p95 ${fmt(figures.idleStartP95)}, longest ${fmt(figures.idleStartMax)})`);
    const ratio = (a, b) => `${(a / b).toFixed(2)}×`;
    const cpu = figures.scrollCpu;
    const idleCpu = figures.idleCpu;
    const still = figures.staticScrollCpu;
    const stillIdle = figures.staticIdleCpu;
    console.log(`  scroll main-thread CPU per frame (traced, the middle of ${figures.tracedRounds} rounds of 120 frames; a frame from the start of its rendering task to the next's):`);
    console.log(`    the grid:      median ${fmt(cpu.p50)}, p95 ${fmt(cpu.p95)}, mean ${fmt(cpu.mean)}; its frames with nothing to draw: median ${fmt(idleCpu.p50)}, mean ${fmt(idleCpu.mean)}`);
    console.log(`                   ${ratio(cpu.p50, idleCpu.p50)} idle at the median   goal ≤ 1.2×; mean ${ratio(cpu.mean, idleCpu.mean)} idle`);
    console.log(`    reference, a static grid of ${figures.staticShape.rows.toLocaleString("en")} rows × ${figures.staticShape.cols} columns at the same sizes, all laid out, no script, scrolled the same:`);
    console.log(`                   median ${fmt(still.p50)}, p95 ${fmt(still.p95)}, mean ${fmt(still.mean)}; its frames with nothing to draw: median ${fmt(stillIdle.p50)}, mean ${fmt(stillIdle.mean)}`);
    console.log(`                   ${ratio(still.p50, stillIdle.p50)} idle at the median (the browser's own scroll); mean ${ratio(still.mean, stillIdle.mean)} idle`);
    const sticky = figures.stickyScrollCpu;
    const stickyIdle = figures.stickyIdleCpu;
    console.log(`    the same static grid with its headers in sticky layers over the body, as the grid's are:`);
    console.log(`                   median ${fmt(sticky.p50)}, p95 ${fmt(sticky.p95)}, mean ${fmt(sticky.mean)}; its frames with nothing to draw: median ${fmt(stickyIdle.p50)}, mean ${fmt(stickyIdle.mean)}`);
    console.log(`                   ${ratio(sticky.p50, stickyIdle.p50)} idle at the median; mean ${ratio(sticky.mean, stickyIdle.mean)} idle`);
    console.log(`    the grid beside the reference: ${ratio(cpu.p50, still.p50)} at the median, ${ratio(cpu.mean, still.mean)} at the mean; beside the sticky one: ${ratio(cpu.p50, sticky.p50)}, ${ratio(cpu.mean, sticky.mean)}`);
    console.log(`    layouts per scroll frame: ${countsOf(figures.scrollCpu.layouts)}   goal one`);
    const kinds = (t) => Object.entries(t.byKind).map(([k, v]) => `${k} ${v.frames} (median ${fmt(v.p50)})`).join(", ");
    console.log(`    frames that laid out lines, that repainted only, that only scrolled: the grid ${kinds(cpu)}`);
    console.log(`      the reference ${kinds(still)}; with sticky headers ${kinds(sticky)}`);
    console.log(`    scroll events per frame, their listeners included (median): the grid ${fmt(cpu.scrollEventsP50)}, the reference ${fmt(still.scrollEventsP50)}`);
    console.log(`  cell elements in the DOM after scrolling: ${figures.cellElements}`);
  }
  if (!scrollOnly) {
    console.log(`  keystroke at a frame's start to that frame painted (p95 of 40): ${fmt(figures.keystrokeP95)}   goal < 16 ms`);
    console.log(`    from any moment, with the wait for the next frame (p95 of 40): ${fmt(figures.keystrokeAnyTimeP95)}`);
    console.log(`  commit to paint (Enter's event timing), a cell nothing reads (median of 10): ${fmt(figures.commitPlain)}   goal < 100 ms`);
    console.log(`  commit to paint (Enter's event timing), A1 under the running total (median of 10): ${fmt(figures.commitRunningTotal)}   goal < 100 ms`);
    console.log(`    committed as the editor opens, right after the last save: ${fmt(figures.commitPlainBackToBack)} and ${fmt(figures.commitRunningTotalBackToBack)}`);
    console.log(`    from the key until the page is free again, the save written out: ${fmt(figures.commitPlainFree)} and ${fmt(figures.commitRunningTotalFree)}   goal ≤ 50 ms`);
    console.log(`  heap growth over 100 edits: ${figures.heapGrowthMB.toFixed(1)} MB   goal < 50 MB`);
    const edits = figures.tracedEdits;
    if (edits && edits.length > 0) {
      const mid = [...edits].sort((a, b) => a.span - b.span)[Math.floor(edits.length / 2)];
      console.log(`  traced ${process.env.LUMRA_GRID_TRACE_CELL || "A1"} edits (${edits.length}): key to free, median ${fmt(pct(edits.map((e) => e.span), 50))}; main thread busy, median ${fmt(pct(edits.map((e) => e.busy), 50))}`);
      console.log(`    per kind, medians: ${Object.keys(mid.by).map((k) => [k, pct(edits.map((e) => e.by[k]), 50)]).filter(([, v]) => v > 0.05).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(", ")}`);
      console.log(`    the median edit (${fmt(mid.span)}), its tasks from the key:`);
      for (const line of mid.list) console.log(`      ${line}`);
      console.log(`    script by function, self time per edit:`);
      for (const [name, ms] of edits.script) console.log(`      ${ms.toFixed(2)} ms  ${name}`);
    }
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
