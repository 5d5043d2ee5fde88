// Which cells a cell map was made from: the grid's writes record, for the
// new map, the map it copied and the keys it touched. Undo, the
// calculation and the sheet's counts then look at those keys alone
// instead of comparing two 100,000-entry maps after every keystroke.
import type { CellMap } from "../sheets";

interface Origin {
  from: CellMap;
  keys: readonly string[];
}

const origins = new WeakMap<CellMap, Origin>();

export function noteDerived(next: CellMap, from: CellMap, keys: readonly string[]): void {
  origins.set(next, { from, keys });
}

/** The keys that may differ between `from` and `next`, when `next` was made from `from` by a noted write; else null. */
export function changedKeys(next: CellMap, from: CellMap): readonly string[] | null {
  const origin = origins.get(next);
  return origin && origin.from === from ? origin.keys : null;
}
