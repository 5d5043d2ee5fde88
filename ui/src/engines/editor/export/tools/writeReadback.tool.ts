// Writes the read-back fixtures with the page's own writers: the document
// as PDF, DOCX, PPTX and Markdown, the workbook as XLSX and each sheet as
// CSV, and what a reader must find in them (expected.json).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { it } from "vitest";

import { sheetCsv } from "../../../../tables/io/csvExport";
import { xlsxBytes } from "../../../../tables/io/xlsx";
import { editorJsonToHtml } from "../../convert/exportHtml";
import { exportDocument } from "..";
import { shippedFonts } from "../fonts/tests/shipped";
import { fetchBytes } from "../pictures";
import { CODE, EQUATION, FIXTURE_HTML, FIXTURE_WORKBOOK, LIST_ITEMS, TABLE_ROWS, fixtureEditorJson, gridValues } from "./readbackFixture";

export const TITLE = "Quarterly Field Report";

// The document's words in reading order: every text but the chart's (drawn as a picture), with the equation's.
function documentText(): string {
  const body = new DOMParser().parseFromString(FIXTURE_HTML.replace("<p>EQUATION</p>", `<p>${EQUATION}</p>`), "text/html").body;
  body.querySelectorAll("[data-type=chart-block]").forEach((el) => el.remove());
  const parts: string[] = [];
  const walk = (node: Node) => {
    // Blocks part words; inline marks (H<sub>2</sub>O) do not.
    const block = node.nodeType === 1 && !/^(A|B|STRONG|EM|I|U|S|CODE|SUB|SUP|SPAN)$/.test((node as Element).tagName);
    if (block) parts.push(" ");
    if (node.nodeType === 3) parts.push(node.nodeValue ?? "");
    for (let c = node.firstChild; c; c = c.nextSibling) walk(c);
    if (block) parts.push(" ");
  };
  walk(body);
  return parts.join("");
}

function bytesOf(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

it("writes the read-back fixtures", async () => {
  const out = process.env.LUMRA_READBACK_OUT;
  if (!out) throw new Error("set LUMRA_READBACK_OUT to the folder to write");
  mkdirSync(out, { recursive: true });
  const json = fixtureEditorJson();
  // The document as the editor stores it, for a journey to store and export from the Editor page.
  writeFileSync(join(out, "document.json"), json);
  const html = editorJsonToHtml(json);
  const deps = { renderers: { chart: async () => null, diagram: async () => null }, fetcher: fetchBytes, fonts: shippedFonts() };
  const names = { pdf: "report.pdf", docx: "document.docx", pptx: "slides.pptx", md: "notes.md" } as const;
  for (const format of ["pdf", "docx", "pptx", "md"] as const) {
    const file = await exportDocument(html, TITLE, format, {}, deps);
    writeFileSync(join(out, names[format]), await bytesOf(file.blob));
  }
  writeFileSync(join(out, "workbook.xlsx"), await xlsxBytes(FIXTURE_WORKBOOK));
  for (const s of FIXTURE_WORKBOOK.sheets) writeFileSync(join(out, `sheet-${s.name}.csv`), sheetCsv(s, FIXTURE_WORKBOOK.sheets) ?? "");
  const expected = {
    title: TITLE,
    words: documentText(),
    lists: [LIST_ITEMS.slice(0, 7), LIST_ITEMS.slice(7)],
    table: TABLE_ROWS,
    code: CODE,
    codeLanguage: "python",
    afterPageBreak: "Charts and equations",
    headings: { h1: "Quarterly", h2: "Lists", h3: "quoted", body: "Every" },
    scripts: ["NotoSansSC", "NotoSansKR", "NotoSansHebrew", "Vazirmatn", "NotoEmoji"],
    sheets: FIXTURE_WORKBOOK.sheets.map((s) => s.name),
    grid: gridValues(FIXTURE_WORKBOOK),
    files: names,
  };
  writeFileSync(join(out, "expected.json"), JSON.stringify(expected, null, 2));
});
