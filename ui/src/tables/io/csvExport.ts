// The shown sheet as a CSV file: its used rectangle's computed values, the
// first row as the header line.
import { downloadBlob, safeFileName, type DownloadResult } from "../../files/download";
import { activeSheet, extractTable, numberText, type ExtractedTable, type Sheet, type TableValue, type Workbook } from "../../sheets";

/** A field as written: quoted, its quotes doubled, when it holds a comma, a quote or a line break. */
export function csvField(value: TableValue): string {
  const text = typeof value === "number" ? numberText(value) : value;
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** The header line and one line per data row, joined by line feeds; null when there is no header. */
export function tableCsv(table: ExtractedTable): string | null {
  if (table.headers.length === 0) return null;
  const line = (fields: readonly TableValue[]) => fields.map(csvField).join(",");
  return [line(table.headers), ...table.rows.map(line)].join("\n");
}

/** The sheet alone: a reference to another sheet gives "#REF!" as it does in a lone sheet. */
export function sheetCsv(sheet: Sheet): string | null {
  return tableCsv(extractTable(sheet));
}

export function csvFileName(title: string): string {
  return `${safeFileName(title, "data")}.csv`;
}

/** Downloads the shown sheet; nothing (null) when it has no cells. */
export async function exportSheetCsv(wb: Workbook): Promise<DownloadResult | null> {
  const sheet = activeSheet(wb);
  const text = sheet ? sheetCsv(sheet) : null;
  if (text === null) return null;
  return downloadBlob(new Blob([text], { type: "text/csv;charset=utf-8" }), csvFileName(wb.title));
}
