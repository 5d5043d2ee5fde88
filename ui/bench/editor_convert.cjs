// The editor's two conversions timed in Debian's Chromium, whose HTML
// parser is the webview's kind: importing 1 MB of agent HTML (goal: at most
// 2× the browser's own parse of the same HTML, timed in alternating rounds
// of the same run) and exporting a 30-page document (goal under 20 ms).
// Run by hand:
//   node ui/bench/editor_convert.cjs [runs]
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");

const { launchBrowser } = require("../tests/browser/harness.cjs");

const uiDir = path.resolve(__dirname, "..");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  const runs = Number(process.argv[2] || 15);
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-convert-"));
  const vite = await import(pathToFileURL(require.resolve("vite", { paths: [uiDir] })).href);
  await vite.build({
    configFile: false,
    logLevel: "warn",
    build: {
      outDir: out,
      emptyOutDir: true,
      lib: { entry: path.join(uiDir, "src/engines/editor/bench/chromiumEntry.ts"), formats: ["iife"], name: "EditorConvert", fileName: () => "convert.js" },
    },
  });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setContent("<!doctype html><title>bench</title>");
    await page.addScriptTag({ content: fs.readFileSync(path.join(out, "convert.js"), "utf8") });
    const figures = await page.evaluate((runs) => {
      const { agentHtmlOf, reportHtmlOf, pagesOf, htmlToEditorJson, editorJsonToHtml } = window.EditorConvert;
      const html = reportHtmlOf(1024 * 1024);
      const dense = agentHtmlOf(1024 * 1024);
      const doc = pagesOf(30);
      const time = (f) => {
        const t = performance.now();
        f();
        return performance.now() - t;
      };
      for (let i = 0; i < 3; i++) {
        htmlToEditorJson(html);
        editorJsonToHtml(doc);
      }
      const imports = [];
      const exports = [];
      for (let i = 0; i < runs; i++) {
        imports.push(time(() => htmlToEditorJson(html)));
        exports.push(time(() => editorJsonToHtml(doc)));
      }
      // The import beside the parse it contains, round by round, so both see the same load.
      const parses = [];
      const pairedImports = [];
      for (let i = 0; i < runs; i++) {
        parses.push(time(() => new DOMParser().parseFromString(html, "text/html")));
        pairedImports.push(time(() => htmlToEditorJson(html)));
      }
      const denseImports = [];
      for (let i = 0; i < runs; i++) denseImports.push(time(() => htmlToEditorJson(dense)));
      return { imports, exports, parses, pairedImports, denseImports, htmlBytes: html.length, docBytes: doc.length };
    }, runs);
    console.log(`import a ${Math.round(figures.htmlBytes / 1024)} KB agent report: median ${median(figures.imports).toFixed(1)} ms, min ${Math.min(...figures.imports).toFixed(1)} ms (goal < 100 ms)`);
    const ratio = median(figures.pairedImports) / median(figures.parses);
    console.log(
      `  beside the browser's parse of the same HTML (alternating rounds): import ${median(figures.pairedImports).toFixed(1)} ms, parse ${median(figures.parses).toFixed(1)} ms, ratio ${ratio.toFixed(2)} (goal ≤ 2)`,
    );
    console.log(`import 1 MB of the dense edge-case corpus: median ${median(figures.denseImports).toFixed(1)} ms (mostly the parser)`);
    console.log(`export 30 pages (${Math.round(figures.docBytes / 1024)} KB of JSON): median ${median(figures.exports).toFixed(1)} ms, min ${Math.min(...figures.exports).toFixed(1)} ms (goal < 20 ms)`);
  } finally {
    await browser.close();
    fs.rmSync(out, { recursive: true, force: true });
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
