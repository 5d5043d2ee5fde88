// Sizes and positions shared by the grid's parts: a column's and a row's
// drawn size, and the running offsets the window is cut from.
import type { Sheet } from "../../engines/sheets";

export const colWidthOf = (sheet: Sheet, col: number) => Math.max(80, sheet.columnWidths?.[String(col)] ?? 100);
export const storedWidth = (sheet: Sheet, col: number) => sheet.columnWidths?.[String(col)] ?? 100;
export const rowHeightOf = (sheet: Sheet, row: number) => sheet.rowHeights?.[String(row)] ?? 28;

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export function prefix(count: number, size: (i: number) => number): Float64Array {
  const out = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) out[i + 1] = out[i] + size(i);
  return out;
}

export function range(first: number, last: number): number[] {
  const out: number[] = [];
  for (let i = first; i <= last; i++) out.push(i);
  return out;
}
