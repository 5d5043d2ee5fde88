// @vitest-environment jsdom
// The two conversions at document scale: opening 1 MB of the agent's HTML
// (goal under 100 ms) and exporting a 30-page document (goal under 20 ms).
// Run: npm run bench:editor. jsdom's HTML parser and DOM are many times
// slower than a browser's, so the import figures here are upper bounds;
// ui/bench/editor_convert.cjs measures the same in Chromium.
import { bench, describe } from "vitest";

import { editorJsonToHtml } from "../convert/exportHtml";
import { htmlToEditorJson } from "../convert/importHtml";
import { agentHtmlOf, pagesOf, reportHtmlOf } from "./corpus";

const report = reportHtmlOf(1024 * 1024);
const html = agentHtmlOf(1024 * 1024);
const doc = pagesOf(30);

describe("editor conversions", () => {
  bench("import a 1 MB agent report (jsdom)", () => {
    htmlToEditorJson(report);
  }, { iterations: 5, warmupIterations: 1 });

  bench("import 1 MB of the dense edge-case corpus (jsdom)", () => {
    htmlToEditorJson(html);
  }, { iterations: 5, warmupIterations: 1 });

  bench(`export 30 pages (${Math.round(doc.length / 1024)} KB of JSON)`, () => {
    editorJsonToHtml(doc);
  }, { iterations: 100 });
});
