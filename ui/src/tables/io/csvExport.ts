// The shown sheet as a CSV file: its used rectangle's values as the grid
// shows them, the first row as the header line.
import { downloadBlob, safeFileName, type DownloadResult } from "../../files/download";
import { activeSheet, cellKey, computeValues, numberText, readNumber, usedRange, type Sheet, type TableValue, type Workbook } from "../../engines/sheets";

/** A field as written: quoted, its quotes doubled, when it holds a comma, a quote or a line break. */
export function csvField(value: TableValue): string {
  const text = typeof value === "number" ? numberText(value) : value;
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** Lines of fields joined by line feeds (none after the last); null when there are no lines. */
export function linesCsv(lines: readonly (readonly TableValue[])[]): string | null {
  if (lines.length === 0) return null;
  return lines.map((fields) => fields.map(csvField).join(",")).join("\n");
}

/**
 * The sheet's used rectangle, row by row. Formulas are computed with the
 * workbook's sheets, so a reference to another sheet writes the value the
 * grid shows; an empty cell, the header row's included, stays empty.
 */
export function sheetCsv(sheet: Sheet, sheets: readonly Sheet[] = [sheet]): string | null {
  const used = usedRange(sheet.cells);
  if (!used) return null;
  const values = computeValues(sheet.cells, sheets);
  const lines: TableValue[][] = [];
  for (let row = used.r0; row <= used.r1; row++) {
    const line: TableValue[] = [];
    for (let col = used.c0; col <= used.c1; col++) {
      const v = values[cellKey({ col, row })] ?? "";
      line.push(v === "" ? "" : (readNumber(v) ?? v));
    }
    lines.push(line);
  }
  return linesCsv(lines);
}

export function csvFileName(title: string): string {
  return `${safeFileName(title, "data")}.csv`;
}

/** Downloads the shown sheet; nothing (null) when it has no cells. */
export async function exportSheetCsv(wb: Workbook): Promise<DownloadResult | null> {
  const sheet = activeSheet(wb);
  const text = sheet ? sheetCsv(sheet, wb.sheets) : null;
  if (text === null) return null;
  return downloadBlob(new Blob([text], { type: "text/csv;charset=utf-8" }), csvFileName(wb.title));
}
