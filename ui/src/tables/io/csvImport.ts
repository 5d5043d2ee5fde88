// A CSV file brought into the page: into the shown sheet of the open
// workbook, or as a new workbook named after the file.
import { activeSheet, createWorkbook, type CellMap, type Workbook } from "../../engines/sheets";
import { MAX_UPLOAD_BYTES, UPLOAD_TOO_LARGE } from "../../files/uploadFlow";
import { MAX_COLS } from "../model";
import { TOO_MANY_COLUMNS } from "./csv";
import { readCsvCells } from "./csvReader";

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

/**
 * The file's cells, read off the page's thread. A file larger than an
 * upload, or holding more rows or filled cells than a sheet imports, is
 * refused with a message naming the bound, without reading it to the end.
 */
export async function readCsvFile(file: CsvFile): Promise<CsvRead> {
  if (file.size > MAX_UPLOAD_BYTES) return { ok: false, error: UPLOAD_TOO_LARGE };
  const read = await readCsvCells(file, { maxCols: MAX_COLS, tooManyColumns: TOO_MANY_COLUMNS });
  if (!read.ok) return read;
  return { ok: true, cells: read.count === 0 ? null : read.cells };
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
