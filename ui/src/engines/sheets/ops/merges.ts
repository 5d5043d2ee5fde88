// Merged rectangles: the start (top-left) cell is the anchor drawn over the whole range.
import { cellKey, type CellRef } from "../address";
import type { MergeRange, Sheet } from "../model";

function holds(m: MergeRange, ref: CellRef): boolean {
  return ref.col >= m.start.col && ref.col <= m.end.col && ref.row >= m.start.row && ref.row <= m.end.row;
}

function overlaps(a: MergeRange, b: MergeRange): boolean {
  return a.start.col <= b.end.col && b.start.col <= a.end.col && a.start.row <= b.end.row && b.start.row <= a.end.row;
}

/** The anchor of the first merge holding the cell. */
export function mergeAnchor(sheet: Sheet, ref: CellRef): CellRef | null {
  return sheet.mergedCells?.find((m) => holds(m, ref))?.start ?? null;
}

/** Merges the rectangle between two corners; the other cells' contents are dropped. */
export function mergeCells(sheet: Sheet, a: CellRef, b: CellRef): Sheet {
  const merge: MergeRange = {
    start: { col: Math.min(a.col, b.col), row: Math.min(a.row, b.row) },
    end: { col: Math.max(a.col, b.col), row: Math.max(a.row, b.row) },
  };
  const cells = { ...sheet.cells };
  for (let row = merge.start.row; row <= merge.end.row; row++) {
    for (let col = merge.start.col; col <= merge.end.col; col++) {
      if (row !== merge.start.row || col !== merge.start.col) delete cells[cellKey({ col, row })];
    }
  }
  const kept = (sheet.mergedCells ?? []).filter((m) => !overlaps(m, merge));
  return { ...sheet, cells, mergedCells: [...kept, merge] };
}

/** Removes the merge holding the cell; the sheet is unchanged when there is none. */
export function unmergeCells(sheet: Sheet, ref: CellRef): Sheet {
  const anchor = mergeAnchor(sheet, ref);
  if (!anchor) return sheet;
  const mergedCells = (sheet.mergedCells ?? []).filter((m) => m.start.col !== anchor.col || m.start.row !== anchor.row);
  return { ...sheet, mergedCells };
}
