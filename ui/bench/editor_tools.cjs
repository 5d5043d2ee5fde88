// The editing tools timed in Debian's Chromium on a 30-page and a 100-page
// document: the slash menu shown after "/" (goal under 50 ms), find over the
// document (goal under 100 ms on 100 pages), replace all of 1,000 matches
// (goal under 500 ms), and keystroke-to-paint with the tools mounted and a
// side panel open, beside the same editor without the tools and a plain
// contenteditable of the same text, all in one run. Each figure is printed
// beside the plain contenteditable's: its keystrokes, and the same
// replacements made in its text. Run by hand:
//   node ui/bench/editor_tools.cjs [keys]
// LUMRA_BENCH_ONLY=keys times the keystrokes alone (a few minutes instead
// of the whole run); LUMRA_BENCH_PAGES=100 picks the document sizes.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");

const { launchBrowser } = require("../tests/browser/harness.cjs");

const uiDir = path.resolve(__dirname, "..");
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const median = (xs) => pct(xs, 50);
const fmt = (x) => `${x.toFixed(1)} ms`;

async function buildEntry({ minify = true } = {}) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-tools-bench-"));
  const vite = await import(pathToFileURL(require.resolve("vite", { paths: [uiDir] })).href);
  const react = (await import(pathToFileURL(require.resolve("@vitejs/plugin-react", { paths: [uiDir] })).href)).default;
  await vite.build({
    configFile: false,
    logLevel: "warn",
    plugins: [react()],
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      outDir: out,
      emptyOutDir: true,
      cssCodeSplit: false,
      minify,
      lib: { entry: path.join(uiDir, "src/engines/editor/toolbar/bench/toolsEntry.tsx"), formats: ["iife"], name: "EditorTools", fileName: () => "tools.js" },
    },
  });
  const css = fs.readdirSync(out).filter((f) => f.endsWith(".css")).map((f) => fs.readFileSync(path.join(out, f), "utf8")).join("\n");
  return { script: fs.readFileSync(path.join(out, "tools.js"), "utf8"), css };
}

// In the page: each key's time from its event to the end of the frame that shows it.
function installTimers() {
  window.__keyTimes = [];
  window.__afterFrame = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(0);
      }),
    );
  document.addEventListener(
    "keydown",
    (e) => {
      if (e.key.length !== 1 || e.key === "/") return;
      const at = e.timeStamp;
      window.__afterFrame().then((t) => window.__keyTimes.push(t - at));
    },
    true,
  );
  // Until `test()` holds at the end of a frame: the time since `at`.
  window.__until = (test, at) =>
    new Promise((resolve) => {
      const step = () =>
        window.__afterFrame().then((t) => {
          if (test()) resolve(t - at);
          else step();
        });
      step();
    });
  // The page reflow's passes: a pass that changed nothing means the pages fit.
  window.__restingPass = false;
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) if (entry.name === "lumra reflow pass") window.__restingPass = entry.detail?.changed !== true;
    }).observe({ entryTypes: ["measure"] });
  } catch {
    window.__restingPass = true;
  }
  // Resolves once the reflow has found the pages fitting and the editor has
  // made no update for `quiet` ms (a long document still growing by its new
  // pages is not yet at rest).
  window.__settled = (quiet) =>
    new Promise((resolve) => {
      const root = document.querySelector(".lumrae-editor-content");
      if (!root) return resolve();
      let last = performance.now();
      const stop = root.__lexicalEditor.registerUpdateListener(() => (last = performance.now()));
      const check = () => {
        if (window.__restingPass && performance.now() - last >= quiet) {
          stop();
          resolve();
        } else setTimeout(check, 100);
      };
      check();
    });
}

async function freshPage(browser, bundle, mount) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.setContent("<!doctype html><html data-theme=\"light\"><head><title>bench</title></head><body><div id=\"app\"></div></body></html>");
  await page.addStyleTag({ content: bundle.css });
  await page.addScriptTag({ content: bundle.script });
  await page.evaluate(installTimers);
  await page.evaluate(mount);
  return page;
}

// The caret at the end of the first paragraph of the first page.
async function caretInFirstParagraph(page, selector) {
  await page.evaluate((selector) => {
    const root = document.querySelector(selector);
    root.focus();
    const p = root.querySelector("p");
    const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
    let last = null;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) last = n;
    const range = document.createRange();
    range.setStart(last, last.length);
    range.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }, selector);
  await page.waitForTimeout(100);
}

async function keystrokes(page, selector, keys) {
  await caretInFirstParagraph(page, selector);
  await page.evaluate(() => (window.__keyTimes = []));
  await page.keyboard.type("x".repeat(keys), { delay: 40 });
  await page.waitForFunction((n) => window.__keyTimes.length >= n, keys);
  const times = await page.evaluate(() => window.__keyTimes);
  return { p50: median(times), p95: pct(times, 95) };
}

async function main() {
  const keys = Number(process.argv[2] || 150);
  const bundle = await buildEntry();
  const browser = await launchBrowser();
  const rows = [];
  const keysOnly = process.env.LUMRA_BENCH_ONLY === "keys";
  const sizes = (process.env.LUMRA_BENCH_PAGES || "30,100").split(",").map(Number);
  try {
    for (const pages of sizes) {
      const mountWith = (how) => `(() => {
        const doc = EditorTools.withWord(EditorTools.pagesOf(${pages}), "needle", 10);
        const app = document.getElementById("app");
        ${how}
      })()`;
      const variants = [
        ["plain contenteditable", "EditorTools.mountPlain(app, doc)", ".plain-editable"],
        ["editor without the tools", "EditorTools.mountEditor(app, doc, { tools: false, panel: null })", ".lumrae-editor-content"],
        ["editor with the tools", "EditorTools.mountEditor(app, doc, { tools: true, panel: null })", ".lumrae-editor-content"],
        ["editor with the tools and the Insert panel", "EditorTools.mountEditor(app, doc, { tools: true, panel: 'insert' })", ".lumrae-editor-content"],
        ["editor with the tools and the Outline panel", "EditorTools.mountEditor(app, doc, { tools: true, panel: 'outline' })", ".lumrae-editor-content"],
      ];
      let plainKeys = null;
      for (const [name, how, selector] of variants) {
        const page = await freshPage(browser, bundle, mountWith(how));
        await page.locator(selector).waitFor({ timeout: 60000 });
        await page.evaluate(() => window.__settled(1500));
        const k = await keystrokes(page, selector, keys);
        // The plain contenteditable comes first: each editor's figure is shown beside it.
        if (plainKeys === null) plainKeys = k;
        const beside = k === plainKeys ? "" : ` (plain ${fmt(plainKeys.p95)}, ${(k.p95 / plainKeys.p95).toFixed(2)}x)`;
        rows.push(`${pages} pages, ${name}: keystroke to paint p50 ${fmt(k.p50)}, p95 ${fmt(k.p95)}${beside}`);
        await page.close();
      }
      if (keysOnly) continue;

      // The slash menu after "/", several times on a settled document.
      {
        const page = await freshPage(browser, bundle, mountWith("EditorTools.mountEditor(app, doc, { tools: true, panel: null })"));
        await page.locator(".lumrae-editor-content").waitFor({ timeout: 60000 });
        await page.evaluate(() => window.__settled(1500));
        const shown = [];
        for (let i = 0; i < 10; i++) {
          await caretInFirstParagraph(page, ".lumrae-editor-content");
          await page.keyboard.type(" ");
          await page.evaluate(() => {
            window.__slash = null;
            document.addEventListener("keydown", (e) => {
              if (e.key === "/") window.__slash = window.__until(() => document.querySelector(".lumrae-slash") !== null, e.timeStamp);
            }, { capture: true, once: true });
          });
          await page.keyboard.press("/");
          shown.push(await page.evaluate(() => window.__slash));
          await page.keyboard.press("Escape");
          await page.keyboard.press("Backspace");
          await page.keyboard.press("Backspace");
          await page.waitForFunction(() => document.querySelector(".lumrae-slash") === null);
        }
        rows.push(`${pages} pages: slash menu shown after "/" median ${fmt(median(shown))}, max ${fmt(Math.max(...shown))} (a key drawn in the plain contenteditable p50 ${fmt(plainKeys.p50)}, p95 ${fmt(plainKeys.p95)}; goal < 50 ms)`);
        await page.close();
      }

      let plainReplace = 0;
      // The same replacements made straight in a plain contenteditable: what drawing the changed text costs alone.
      {
        const page = await freshPage(browser, bundle, mountWith("EditorTools.mountPlain(app, doc)"));
        await page.locator(".plain-editable").waitFor({ timeout: 60000 });
        const plain = await page.evaluate(() => {
          const at = performance.now();
          const walker = document.createTreeWalker(document.querySelector(".plain-editable"), NodeFilter.SHOW_TEXT);
          for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.data.includes("needle")) n.data = n.data.replaceAll("needle", "thread");
          return window.__until(() => true, at);
        });
        plainReplace = plain;
        await page.close();
      }

      // Find and replace all in the Find panel.
      {
        const page = await freshPage(browser, bundle, mountWith("EditorTools.mountEditor(app, doc, { tools: true, panel: 'find' })"));
        await page.locator(".lumrae-editor-content").waitFor({ timeout: 60000 });
        await page.evaluate(() => window.__settled(1500));
        const total = pages * 10;
        const finds = [];
        await page.getByRole("textbox", { name: "Find" }).fill("needle");
        for (let i = 0; i < 10; i++) {
          await page.evaluate((i) => {
            document.addEventListener("keydown", (e) => {
              if (e.key === "Enter") window.__find = window.__until(() => (document.querySelector(".docs-find-bar__count")?.textContent ?? "") === `${i + 1} of ${document.querySelector(".docs-find-bar__count").textContent.split(" of ")[1]}`, e.timeStamp);
            }, { capture: true, once: true });
          }, i);
          await page.getByRole("textbox", { name: "Find" }).press("Enter");
          finds.push(await page.evaluate(() => window.__find));
        }
        const counter = await page.locator(".docs-find-bar__count").textContent();
        rows.push(`${pages} pages: find the next of ${counter.split(" of ")[1]} matches median ${fmt(median(finds))}, max ${fmt(Math.max(...finds))} (goal < 100 ms on 100 pages)`);
        await page.evaluate(() => {
          document.addEventListener("mousedown", (e) => {
            window.__all = window.__until(() => /replaced$/.test(document.querySelector(".docs-find-bar__count")?.textContent ?? ""), e.timeStamp);
          }, { capture: true, once: true });
        });
        await page.getByRole("textbox", { name: "Replace" }).fill("thread");
        await page.getByRole("button", { name: "All", exact: true }).click();
        const all = await page.evaluate(() => window.__all);
        const replaced = await page.locator(".docs-find-bar__count").textContent();
        rows.push(`${pages} pages: replace all (${replaced}; ${total} placed) ${fmt(all)} (the same replacements drawn in a plain contenteditable ${fmt(plainReplace)}, ${(all / plainReplace).toFixed(2)}x)${pages === 100 ? " (goal < 500 ms for 1,000)" : ""}`);
        await page.close();
      }
    }
  } finally {
    await browser.close();
  }
  console.log(rows.join("\n"));
}

module.exports = { buildEntry, freshPage, caretInFirstParagraph, keystrokes, installTimers };

if (require.main === module) {
  main().catch((err) => {
    console.error(err);
    process.exit(1);
  });
}
