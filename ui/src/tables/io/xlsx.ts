// The whole workbook as an Office Open XML spreadsheet package, written by
// the page itself: each sheet's computed values (no formulas, formats or
// sizes), numbers as numbers and everything else as inline strings.
import JSZip from "jszip";

import { downloadBlob, safeFileName, type DownloadResult } from "../../files/download";
import { computeValues, numberText, readNumber, type Sheet, type Workbook } from "../../engines/sheets";
import { cutCodePoints } from "../../text/cut";
import { MAX_COLS, MAX_ROWS } from "../model";
import { escapeXml, xmlCharacters } from "./xml";

const DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const NS_CONTENT_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
const NS_PACKAGE_RELS = "http://schemas.openxmlformats.org/package/2006/relationships";
const NS_DOC_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const REL_OFFICE_DOCUMENT = `${NS_DOC_RELS}/officeDocument`;
const REL_WORKSHEET = `${NS_DOC_RELS}/worksheet`;
export const XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

export const MAX_SHEET_NAME = 31;

/** The title (or "spreadsheet") with ".xlsx" appended unless it already ends with it. */
export function xlsxFileName(title: string): string {
  const name = safeFileName(title, "spreadsheet");
  return name.endsWith(".xlsx") ? name : `${name}.xlsx`;
}

/**
 * Each sheet's name as the package gives it: its first 31 characters.
 * Office suites refuse a package whose names hold : \ / ? * [ ], are empty,
 * begin or end with an apostrophe or repeat one another (in any case), so
 * those characters become "_", an empty name becomes "Sheet" + its number
 * and a repeated one gets " (2)", " (3)"… within the 31.
 */
export function xlsxSheetNames(sheets: readonly Pick<Sheet, "name">[]): string[] {
  const taken = new Set<string>();
  return sheets.map((sheet, i) => {
    let base = xmlCharacters(sheet.name).replace(/[:\\/?*[\]]/g, "_").replace(/^'+|'+$/g, "");
    base = cutCodePoints(base, MAX_SHEET_NAME);
    if (base.trim() === "") base = `Sheet${i + 1}`;
    let name = base;
    for (let n = 2; taken.has(name.toLowerCase()); n++) {
      const suffix = ` (${n})`;
      name = cutCodePoints(base, MAX_SHEET_NAME - suffix.length) + suffix;
    }
    taken.add(name.toLowerCase());
    return name;
  });
}

const PLAIN_KEY = /^([A-Z]{1,3})([1-9]\d{0,6})$/;

interface PlacedCell {
  key: string;
  col: number;
  row: number;
}

// The sheet's cells by row, then column. Only plain keys (capitals, then a
// row number without leading zeros) inside the sheet's bounds are cells.
function placedCells(sheet: Sheet): PlacedCell[] {
  const placed: PlacedCell[] = [];
  for (const key of Object.keys(sheet.cells)) {
    if (!sheet.cells[key]?.raw) continue;
    const m = PLAIN_KEY.exec(key);
    if (!m) continue;
    let col = 0;
    for (const ch of m[1]) col = col * 26 + (ch.charCodeAt(0) - 64);
    col -= 1;
    const row = Number(m[2]) - 1;
    if (col >= MAX_COLS || row >= MAX_ROWS) continue;
    placed.push({ key, col, row });
  }
  return placed.sort((a, b) => a.row - b.row || a.col - b.col);
}

function cellXml(key: string, value: string): string {
  const n = readNumber(value);
  if (n !== null && Number.isFinite(n)) return `<c r="${key}"><v>${numberText(n)}</v></c>`;
  return `<c r="${key}" t="inlineStr"><is><t xml:space="preserve">${escapeXml(value)}</t></is></c>`;
}

/** One worksheet: rows that have cells, each cell's computed value (an empty value writes nothing). */
export function worksheetXml(sheet: Sheet, sheets: readonly Sheet[]): string {
  const values = computeValues(sheet.cells, sheets);
  const out: string[] = [];
  let open = -1;
  for (const { key, row } of placedCells(sheet)) {
    const value = values[key] ?? "";
    if (value === "") continue;
    if (row !== open) {
      if (open >= 0) out.push("</row>");
      out.push(`<row r="${row + 1}">`);
      open = row;
    }
    out.push(cellXml(key, value));
  }
  if (open >= 0) out.push("</row>");
  return `${DECLARATION}<worksheet xmlns="${NS_MAIN}"><sheetData>${out.join("")}</sheetData></worksheet>`;
}

const STYLES =
  `${DECLARATION}<styleSheet xmlns="${NS_MAIN}">` +
  '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>' +
  '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>' +
  '<borders count="1"><border/></borders>' +
  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
  '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>' +
  "</styleSheet>";

/** Every part of the package by its path. */
export function xlsxParts(wb: Workbook): Record<string, string> {
  const names = xlsxSheetNames(wb.sheets);
  const numbers = wb.sheets.map((_, i) => i + 1);
  const parts: Record<string, string> = {
    "[Content_Types].xml":
      `${DECLARATION}<Types xmlns="${NS_CONTENT_TYPES}">` +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
      '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' +
      numbers
        .map((i) => `<Override PartName="/xl/worksheets/sheet${i}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>`)
        .join("") +
      "</Types>",
    "_rels/.rels":
      `${DECLARATION}<Relationships xmlns="${NS_PACKAGE_RELS}">` +
      `<Relationship Id="rId1" Type="${REL_OFFICE_DOCUMENT}" Target="xl/workbook.xml"/>` +
      "</Relationships>",
    "xl/workbook.xml":
      `${DECLARATION}<workbook xmlns="${NS_MAIN}" xmlns:r="${NS_DOC_RELS}"><sheets>` +
      numbers.map((i) => `<sheet name="${escapeXml(names[i - 1])}" sheetId="${i}" r:id="rId${i}"/>`).join("") +
      "</sheets></workbook>",
    "xl/_rels/workbook.xml.rels":
      `${DECLARATION}<Relationships xmlns="${NS_PACKAGE_RELS}">` +
      numbers.map((i) => `<Relationship Id="rId${i}" Type="${REL_WORKSHEET}" Target="worksheets/sheet${i}.xml"/>`).join("") +
      "</Relationships>",
    "xl/styles.xml": STYLES,
  };
  wb.sheets.forEach((sheet, i) => {
    parts[`xl/worksheets/sheet${i + 1}.xml`] = worksheetXml(sheet, wb.sheets);
  });
  return parts;
}

/** The package's bytes, each part compressed. */
export async function xlsxBytes(wb: Workbook): Promise<Uint8Array<ArrayBuffer>> {
  const zip = new JSZip();
  for (const [path, xml] of Object.entries(xlsxParts(wb))) zip.file(path, xml);
  return new Uint8Array(await zip.generateAsync({ type: "arraybuffer", compression: "DEFLATE", compressionOptions: { level: 6 } }));
}

export async function writeXlsx(wb: Workbook): Promise<Blob> {
  return new Blob([await xlsxBytes(wb)], { type: XLSX_TYPE });
}

export async function exportWorkbookXlsx(wb: Workbook): Promise<DownloadResult> {
  return downloadBlob(await writeXlsx(wb), xlsxFileName(wb.title));
}
