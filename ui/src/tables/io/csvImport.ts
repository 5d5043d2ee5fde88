// A CSV file brought into the page: into the shown sheet of the open
// workbook, or as a new workbook named after the file.
import { readBlob } from "../../api/plugins";
import { activeSheet, createWorkbook, type CellMap, type Workbook } from "../../sheets";
import { MAX_UPLOAD_BYTES, UPLOAD_TOO_LARGE } from "../../files/uploadFlow";
import { cellsFromRows, parseCsv } from "./csv";

export type CsvFile = Blob & { name: string };

/** Only files named *.csv (any case) or typed text/csv are imported. */
export function isCsvFile(file: Pick<CsvFile, "name" | "type">): boolean {
  return /\.csv$/i.test(file.name) || file.type === "text/csv";
}

/** The file name without a final ".csv" in any letter case. */
export function csvImportTitle(fileName: string): string {
  return fileName.replace(/\.csv$/i, "");
}

// `cells` null: the file holds no text at all, and nothing is imported.
export type CsvRead = { ok: true; cells: CellMap | null } | { ok: false; error: string };

export async function readCsvFile(file: CsvFile): Promise<CsvRead> {
  if (file.size > MAX_UPLOAD_BYTES) return { ok: false, error: UPLOAD_TOO_LARGE };
  let text: string;
  try {
    // UTF-8, a byte order mark dropped; a byte that is no UTF-8 reads as U+FFFD.
    text = new TextDecoder("utf-8").decode(await readBlob(file));
  } catch (err) {
    return { ok: false, error: `The file could not be read: ${err instanceof Error ? err.message : String(err)}` };
  }
  const parsed = parseCsv(text);
  if (!parsed.ok) return parsed;
  const cells = cellsFromRows(parsed.rows);
  if (!cells.ok) return cells;
  return { ok: true, cells: cells.count === 0 ? null : cells.cells };
}

/** The shown sheet's cells replaced by the imported ones; everything else of the sheet stays. */
export function withImportedCells(wb: Workbook, cells: CellMap, now: string): Workbook {
  const sheet = activeSheet(wb);
  if (!sheet) return wb;
  return { ...wb, sheets: wb.sheets.map((s) => (s.id === sheet.id ? { ...s, cells } : s)), updatedAt: now };
}

/** A new workbook titled after the file, its first sheet holding the cells. */
export function workbookFromCsv(fileName: string, cells: CellMap, now: Date = new Date()): Workbook {
  const wb = createWorkbook(csvImportTitle(fileName), now);
  return { ...wb, sheets: wb.sheets.map((s, i) => (i === 0 ? { ...s, cells } : s)) };
}
