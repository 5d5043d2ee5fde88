import { cellKey, type CellRef } from "../../engines/sheets";
import type { GridBounds } from "./bounds";

export interface Rect {
  c0: number;
  c1: number;
  r0: number;
  r1: number;
}

export function selectionRect(anchor: CellRef, end: CellRef | null): Rect {
  const b = end ?? anchor;
  return {
    c0: Math.min(anchor.col, b.col),
    c1: Math.max(anchor.col, b.col),
    r0: Math.min(anchor.row, b.row),
    r1: Math.max(anchor.row, b.row),
  };
}

/** Keys of a rectangle, row by row from the top, left to right. */
export function rectKeys(rect: Rect): string[] {
  const keys: string[] = [];
  for (let row = rect.r0; row <= rect.r1; row++) {
    for (let col = rect.c0; col <= rect.c1; col++) keys.push(cellKey({ col, row }));
  }
  return keys;
}

export function selectionText(anchor: CellRef | null, end: CellRef | null): string {
  if (!anchor) return "A1";
  return end ? `${cellKey(anchor)}:${cellKey(end)}` : cellKey(anchor);
}

/** One step of an arrow key, kept within the grid's limits. */
export function stepRef(ref: CellRef, dCol: number, dRow: number, bounds: GridBounds): CellRef {
  return {
    col: Math.max(0, Math.min(bounds.maxCols - 1, ref.col + dCol)),
    row: Math.max(0, Math.min(bounds.maxRows - 1, ref.row + dRow)),
  };
}
