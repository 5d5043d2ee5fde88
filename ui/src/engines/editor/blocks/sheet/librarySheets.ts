// The library's spreadsheets as the spreadsheet block reads them: each
// record's id, title and sheets, and the preview of one sheet. A record
// whose data does not parse is left out rather than failing the list.
import { callBackend } from "../../../../api";
import { extractTable, normaliseRecord, type Sheet, type SpreadsheetRecord, type TableValue } from "../../../sheets";

export const PREVIEW_ROWS = 8;

export interface LibrarySpreadsheet {
  id: string;
  title: string;
  sheets: Sheet[];
}

export interface SheetPreview {
  headers: string[];
  rows: TableValue[][];
  /** Every data row of the sheet, shown or not. */
  total: number;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function librarySpreadsheetsOf(records: unknown): LibrarySpreadsheet[] {
  if (!Array.isArray(records)) return [];
  const out: LibrarySpreadsheet[] = [];
  for (const record of records) {
    if (record === null || typeof record !== "object") continue;
    try {
      const workbook = normaliseRecord(record as SpreadsheetRecord);
      const id = text((record as SpreadsheetRecord).id);
      out.push({ id, title: text((record as SpreadsheetRecord).title) || workbook.title, sheets: workbook.sheets });
    } catch {
      // Data that is not JSON: no sheets can be read from it.
    }
  }
  return out;
}

export async function fetchSpreadsheets(): Promise<LibrarySpreadsheet[]> {
  return librarySpreadsheetsOf(await callBackend("get_spreadsheets"));
}

/** The spreadsheet and sheet a block refers to; the first sheet when no sheet is named. */
export function findSheet(list: readonly LibrarySpreadsheet[], spreadsheetId: string, sheetId: string): { spreadsheet: LibrarySpreadsheet; sheet: Sheet | null } | null {
  const spreadsheet = list.find((s) => s.id === spreadsheetId);
  if (!spreadsheet) return null;
  const sheet = sheetId === "" ? (spreadsheet.sheets[0] ?? null) : (spreadsheet.sheets.find((s) => s.id === sheetId) ?? null);
  return { spreadsheet, sheet };
}

/** The computed header and the first rows of a sheet; formulas may read the workbook's other sheets. */
export function previewOf(sheet: Sheet, sheets: readonly Sheet[]): SheetPreview {
  const { headers, rows } = extractTable(sheet, sheets);
  return { headers, rows: rows.slice(0, PREVIEW_ROWS), total: rows.length };
}

export function sheetCountText(n: number): string {
  return n > 1 ? `${n} sheets` : `${n} sheet`;
}
