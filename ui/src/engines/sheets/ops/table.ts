// A sheet's used rectangle as a header row and data rows, for charts,
// exports, the side chat and the editor's table block.
import { cellKey, colToLetter } from "../address";
import { computeValues } from "../formula/engine";
import { readNumber } from "../formula/values";
import type { Sheet } from "../model";
import { usedRange } from "./used";

export type TableValue = number | string;

export interface ExtractedTable {
  headers: string[];
  rows: TableValue[][];
}

export function extractTable(sheet: Sheet, sheets?: readonly Sheet[]): ExtractedTable {
  if (!usedRange(sheet.cells)) return { headers: [], rows: [] };
  return tableOfValues(sheet, computeValues(sheet.cells, sheets));
}

/** As `extractTable`, from values a calculation already holds (key → shown value). */
export function tableOfValues(sheet: Sheet, values: Readonly<Record<string, string>>): ExtractedTable {
  const used = usedRange(sheet.cells);
  if (!used) return { headers: [], rows: [] };
  const value = (col: number, row: number) => values[cellKey({ col, row })] ?? "";
  const headers: string[] = [];
  for (let c = used.c0; c <= used.c1; c++) headers.push(value(c, used.r0) || colToLetter(c));
  const rows: TableValue[][] = [];
  for (let r = used.r0 + 1; r <= used.r1; r++) {
    const row: TableValue[] = [];
    for (let c = used.c0; c <= used.c1; c++) {
      const v = value(c, r);
      row.push(v === "" ? "" : (readNumber(v) ?? v));
    }
    rows.push(row);
  }
  return { headers, rows };
}

/** One record per row, header → value; a later column wins over an equal header. */
export function rowsToRecords(headers: readonly string[], rows: readonly TableValue[][]): Record<string, TableValue>[] {
  return rows.map((row) => {
    const record: Record<string, TableValue> = {};
    headers.forEach((h, i) => {
      record[h] = i < row.length ? row[i] : "";
    });
    return record;
  });
}
