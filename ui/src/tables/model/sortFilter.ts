import { sortSheet, type Sheet, type SortDirection } from "../../engines/sheets";

export interface SortKey {
  col: number;
  direction: SortDirection;
}

/** A click on a column header: alone it sorts by that column (flipping an ascending primary); with Shift it adds or flips. */
export function nextSortList(list: readonly SortKey[], col: number, shift: boolean): SortKey[] {
  if (!shift) {
    const primary = list[0];
    return [{ col, direction: primary && primary.col === col && primary.direction === "asc" ? "desc" : "asc" }];
  }
  if (list.some((k) => k.col === col)) {
    return list.map((k) => (k.col === col ? { col, direction: k.direction === "asc" ? "desc" : "asc" } : k));
  }
  return [...list, { col, direction: "asc" }];
}

/** Applies the keys from the last to the first, so the first decides. */
export function applySortList(sheet: Sheet, list: readonly SortKey[]): Sheet {
  let out = sheet;
  for (let i = list.length - 1; i >= 0; i--) out = sortSheet(out, list[i].col, list[i].direction, 0);
  return out;
}

/** Row indexes drawn: those of `rowCount` rows that every non-empty column filter lets through. */
export function visibleRows(rowCount: number, filters: Record<number, string>, valueAt: (col: number, row: number) => string): number[] {
  const active = Object.entries(filters)
    .filter(([, text]) => text !== "")
    .map(([col, text]) => [Number(col), text.toLowerCase()] as const);
  const rows: number[] = [];
  for (let row = 0; row < rowCount; row++) {
    if (active.every(([col, text]) => valueAt(col, row).toLowerCase().includes(text))) rows.push(row);
  }
  return rows;
}
