// Which cells a cell map was made from: the grid's writes record, for the
// new map, the map it copied and the keys it touched. Undo, the
// calculation and the sheet's counts then look at those keys alone
// instead of comparing two 100,000-entry maps after every keystroke.
import type { CellMap } from "../engines/sheets";
import { copyKey, keysOf, noteCopy, noteWritten, takePreparedCopy } from "./preparedCopy";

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
  const keys = keysOf(cells);
  for (let i = 0; i < keys.length; i++) copyKey(out, cells, keys[i]);
  noteCopy(out, keys);
  return out;
}

// The latest derivations by the number of the map they made, so a chain
// of writes can be walked back after its middle maps are gone. Bounded:
// a save looks back over the writes since the last one, a few at most.
const LOG_ENTRIES = 256;
const LOG_KEYS = 200_000;
const log = new Map<number, Origin>();
let loggedKeys = 0;

export function noteDerived(next: CellMap, from: CellMap, keys: readonly string[]): void {
  noteWritten(next, from, keys);
  const origin = { from: numberOf(from), keys };
  origins.set(next, origin);
  const n = numberOf(next);
  log.set(n, origin);
  loggedKeys += keys.length;
  for (const [oldest, entry] of log) {
    if (log.size <= LOG_ENTRIES && loggedKeys <= LOG_KEYS) break;
    if (oldest === n) break;
    log.delete(oldest);
    loggedKeys -= entry.keys.length;
  }
}

/**
 * Every key in which `next` may differ from `earlier`, when `next` was made
 * from `earlier` by a chain of noted writes still in the log; else null.
 */
export function keysSince(next: CellMap, earlier: CellMap): Set<string> | null {
  const target = numbers.get(earlier);
  if (target === undefined) return null;
  const keys = new Set<string>();
  let at = numbers.get(next);
  for (let steps = 0; at !== target; steps++) {
    const origin = at === undefined ? undefined : log.get(at);
    if (!origin || steps > LOG_ENTRIES) return null;
    for (const key of origin.keys) keys.add(key);
    at = origin.from;
  }
  return keys;
}

/** The keys that may differ between `from` and `next`, when `next` was made from `from` by a noted write; else null. */
export function changedKeys(next: CellMap, from: CellMap): readonly string[] | null {
  const origin = origins.get(next);
  return origin && origin.from === numbers.get(from) ? origin.keys : null;
}
