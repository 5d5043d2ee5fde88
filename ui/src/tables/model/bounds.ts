import { parseCellKey, type CellMap } from "../../engines/sheets";
import { changedKeys } from "../cellDiff";

/** The largest sheet the page addresses, as office suites do (XFD, 1,048,576). */
export const MAX_COLS = 16384;
export const MAX_ROWS = 1048576;

export interface GridBounds {
  /** Lines drawn. */
  rows: number;
  cols: number;
  /** Lines keys, paste and fill may reach: A–Z × 1–100, or the used extent when larger. */
  maxRows: number;
  maxCols: number;
}

export interface SheetStats {
  /** Highest row and column index of any cell key (−1 when none). */
  row: number;
  col: number;
  /** Cells whose text is not empty. */
  filled: number;
}

// Column index and row index of a plain key such as "AB12", read without a
// regular expression (this runs over every key after every change); other
// forms go through the full reader.
function quickRef(key: string): { col: number; row: number } | null {
  let col = 0;
  let i = 0;
  for (; i < key.length; i++) {
    const c = key.charCodeAt(i);
    if (c < 65 || c > 90) break;
    col = col * 26 + (c - 64);
  }
  if (i === 0 || i === key.length || i > 4) return parseCellKey(key);
  let row = 0;
  for (let j = i; j < key.length; j++) {
    const c = key.charCodeAt(j);
    if (c < 48 || c > 57) return parseCellKey(key);
    row = row * 10 + (c - 48);
  }
  return row >= 1 ? { col: col - 1, row: row - 1 } : null;
}

/**
 * The stats of `next`, from those of `previous` when `next` was made from
 * it by a write that kept every key (a removed key may have held the extent).
 */
export function nextSheetStats(next: CellMap, previous: CellMap | null, stats: SheetStats | null): SheetStats {
  const keys = previous && stats ? changedKeys(next, previous) : null;
  if (!keys || !stats || !previous) return sheetStats(next);
  let { row, col, filled } = stats;
  for (const key of keys) {
    if (!(key in next)) return sheetStats(next);
    filled += (next[key]?.raw ? 1 : 0) - (previous[key]?.raw ? 1 : 0);
    const ref = quickRef(key);
    if (!ref || ref.row >= MAX_ROWS || ref.col >= MAX_COLS) continue;
    if (ref.row > row) row = ref.row;
    if (ref.col > col) col = ref.col;
  }
  return { row, col, filled };
}

export function sheetStats(cells: CellMap): SheetStats {
  let row = -1;
  let col = -1;
  let filled = 0;
  for (const key in cells) {
    if (cells[key]?.raw) filled++;
    const ref = quickRef(key);
    if (!ref || ref.row >= MAX_ROWS || ref.col >= MAX_COLS) continue;
    if (ref.row > row) row = ref.row;
    if (ref.col > col) col = ref.col;
  }
  return { row, col, filled };
}

export function gridBounds(cells: CellMap, stats: SheetStats = sheetStats(cells)): GridBounds {
  const { row, col } = stats;
  const maxRows = Math.min(Math.max(100, row + 1), MAX_ROWS);
  const maxCols = Math.min(Math.max(26, col + 1), MAX_COLS);
  return {
    rows: Math.min(Math.max(20, row + 2) + 10, maxRows),
    cols: Math.min(Math.max(10, col + 2) + 3, maxCols),
    maxRows,
    maxCols,
  };
}
