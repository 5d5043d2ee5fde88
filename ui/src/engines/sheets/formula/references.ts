// Reference texts: ranges, sheet prefixes and the cells of a rectangle.
import { colToLetter, parseCellKey, type CellRef } from "../address";

export interface CellRange {
  start: CellRef;
  end: CellRef;
}

/** "A1:B3" (either corner order, "$" allowed, spaces around parts ignored) → the two corners as written. */
export function parseRange(text: string): CellRange | null {
  const parts = text.split(":");
  if (parts.length !== 2) return null;
  const start = parseCellKey(parts[0].trim());
  const end = parseCellKey(parts[1].trim());
  return start && end ? { start, end } : null;
}

/** The rectangle's cells row by row from the top, left to right. */
export function expandRange(range: CellRange): CellRef[] {
  const c0 = Math.min(range.start.col, range.end.col);
  const c1 = Math.max(range.start.col, range.end.col);
  const r0 = Math.min(range.start.row, range.end.row);
  const r1 = Math.max(range.start.row, range.end.row);
  const cells: CellRef[] = [];
  for (let row = r0; row <= r1; row++) for (let col = c0; col <= c1; col++) cells.push({ col, row });
  return cells;
}

const keyLists = new Map<string, string[]>();

/** The keys of `expandRange`, in the same order; shared between calls, so never modify the list. */
export function rangeKeys(range: CellRange): readonly string[] {
  const c0 = Math.min(range.start.col, range.end.col);
  const c1 = Math.max(range.start.col, range.end.col);
  const r0 = Math.min(range.start.row, range.end.row);
  const r1 = Math.max(range.start.row, range.end.row);
  const id = `${c0},${c1},${r0},${r1}`;
  let keys = keyLists.get(id);
  if (!keys) {
    keys = [];
    for (let row = r0; row <= r1; row++) for (let col = c0; col <= c1; col++) keys.push(colToLetter(col) + (row + 1));
    if (keyLists.size > 2000) keyLists.clear();
    keyLists.set(id, keys);
  }
  return keys;
}

/** Splits at the last "!"; the sheet part loses one pair of surrounding single quotes. */
export function splitSheetRef(ref: string): { sheet: string | null; cell: string } {
  const bang = ref.lastIndexOf("!");
  if (bang < 0) return { sheet: null, cell: ref };
  let sheet = ref.slice(0, bang);
  if (sheet.length >= 2 && sheet.startsWith("'") && sheet.endsWith("'")) sheet = sheet.slice(1, -1);
  return { sheet, cell: ref.slice(bang + 1) };
}

/** A range that may name another sheet: "Sheet2!A1:B2", "'My Sheet'!A1:B2". */
export interface SheetRange extends CellRange {
  sheet: string | null;
}

/** Like `parseRange`, also accepting one sheet prefix before the range. */
export function parseSheetRange(text: string): SheetRange | null {
  const { sheet, cell } = splitSheetRef(text.trim());
  const range = parseRange(cell);
  if (!range) return null;
  if (sheet !== null && sheet.trim() === "") return null;
  return { sheet: sheet === null ? null : sheet.trim(), start: range.start, end: range.end };
}
