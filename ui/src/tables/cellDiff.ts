// Which cells a cell map was made from: the grid's writes record, for the
// new map, the map it copied and the keys it touched. Undo, the
// calculation and the sheet's counts then look at those keys alone
// instead of comparing two 100,000-entry maps after every keystroke.
import type { CellMap } from "../sheets";
import { takePreparedCopy } from "./preparedCopy";

// The earlier map is known by a number, never held: holding it would keep
// every earlier copy of a large sheet alive, one behind the other.
interface Origin {
  from: number;
  keys: readonly string[];
}

const origins = new WeakMap<CellMap, Origin>();
const numbers = new WeakMap<CellMap, number>();
let counter = 0;

function numberOf(map: CellMap): number {
  let n = numbers.get(map);
  if (n === undefined) {
    n = ++counter;
    numbers.set(map, n);
  }
  return n;
}

/**
 * A shallow copy of a cell map, to be written into: the one made ahead of
 * time when there is one (preparedCopy.ts), else a key-by-key copy. V8
 * spreads an object of this many keys two to three times slower, and every
 * edit of a 100,000-cell sheet makes one.
 */
export function copyCellMap(cells: CellMap): CellMap {
  const ready = takePreparedCopy(cells);
  if (ready) return ready;
  const out: CellMap = {};
  const keys = Object.keys(cells);
  for (let i = 0; i < keys.length; i++) out[keys[i]] = cells[keys[i]];
  return out;
}

export function noteDerived(next: CellMap, from: CellMap, keys: readonly string[]): void {
  origins.set(next, { from: numberOf(from), keys });
}

/** The keys that may differ between `from` and `next`, when `next` was made from `from` by a noted write; else null. */
export function changedKeys(next: CellMap, from: CellMap): readonly string[] | null {
  const origin = origins.get(next);
  return origin && origin.from === numbers.get(from) ? origin.keys : null;
}
