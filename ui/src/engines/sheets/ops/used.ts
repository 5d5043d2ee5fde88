// The used rectangle: the smallest one holding every cell with content.
import { cellKey, parseCellKey } from "../address";
import type { CellMap } from "../model";

export interface UsedRange {
  c0: number;
  c1: number;
  r0: number;
  r1: number;
}

export function usedRange(cells: CellMap): UsedRange | null {
  let found: UsedRange | null = null;
  for (const [key, cell] of Object.entries(cells)) {
    if (!cell?.raw) continue;
    const ref = parseCellKey(key);
    // Keys of another form are never shown as cells.
    if (!ref || cellKey(ref) !== key) continue;
    if (!found) found = { c0: ref.col, c1: ref.col, r0: ref.row, r1: ref.row };
    else {
      found.c0 = Math.min(found.c0, ref.col);
      found.c1 = Math.max(found.c1, ref.col);
      found.r0 = Math.min(found.r0, ref.row);
      found.r1 = Math.max(found.r1, ref.row);
    }
  }
  return found;
}
