// Sorting the data rows of a sheet by one column.
import { cellKey, parseCellKey } from "../address";
import { computeValues } from "../formula/engine";
import { readNumber } from "../formula/values";
import type { Cell, Sheet } from "../model";
import { usedRange } from "./used";

export type SortDirection = "asc" | "desc";

const collator = new Intl.Collator();

function sortValue(value: string): number | string {
  if (value.trim() === "") return 0;
  return readNumber(value) ?? value;
}

function compare(a: number | string, b: number | string): number {
  if (typeof a === "number" && typeof b === "number") return a - b;
  return collator.compare(String(a).toLowerCase(), String(b).toLowerCase());
}

/**
 * Orders rows header+1 … last used row by column `col`, stably. Cells of
 * the used columns move with their row; everything outside that block
 * (rows above the header included) stays where it is.
 */
export function sortSheet(sheet: Sheet, col: number, direction: SortDirection | null | undefined, headerRow = 0): Sheet {
  if (!direction) return sheet;
  const used = usedRange(sheet.cells);
  if (!used) return sheet;
  const first = headerRow + 1;
  if (first > used.r1) return sheet;
  // Sorting reads this sheet alone: other sheets' references give "#REF!".
  const values = computeValues(sheet.cells);
  const sign = direction === "desc" ? -1 : 1;
  const rows: { row: number; key: number | string }[] = [];
  for (let row = first; row <= used.r1; row++) rows.push({ row, key: sortValue(values[cellKey({ col, row })] ?? "") });
  rows.sort((a, b) => sign * compare(a.key, b.key));

  const cells: Record<string, Cell> = {};
  const inBlock = (c: number, r: number) => r >= first && r <= used.r1 && c >= used.c0 && c <= used.c1;
  for (const [key, cell] of Object.entries(sheet.cells)) {
    const ref = parseCellKey(key);
    if (!ref || cellKey(ref) !== key || !inBlock(ref.col, ref.row)) cells[key] = cell;
  }
  rows.forEach(({ row }, i) => {
    for (let c = used.c0; c <= used.c1; c++) {
      const cell = sheet.cells[cellKey({ col: c, row })];
      if (cell) cells[cellKey({ col: c, row: first + i })] = cell;
    }
  });
  return { ...sheet, cells };
}
