// The next copy of a large sheet's cell map, made ahead of time. Stored
// maps are never changed in place, so every write copies the sheet's map
// first; for 100,000 cells that copy alone takes several frames, between
// the Enter and the cell drawn. While the page is idle, the shown sheet's
// map is copied in small slices instead, and the write that follows takes
// the copy and finishes whatever is left of it.
import type { CellMap } from "../engines/sheets";
import { whenIdle, whenIdleAgain, type IdleHandle } from "./idle";

/** Smaller maps copy at the write itself in well under a frame. */
export const PREPARE_FROM = 10_000;
// Keys copied between two looks at the clock.
const KEYS_PER_LOOK = 512;

interface Prepared {
  from: CellMap;
  /** The map's keys, read by the first slice; never changed once read. */
  keys: readonly string[] | null;
  out: CellMap;
  next: number;
  handle: IdleHandle | null;
}

let prepared: Prepared | null = null;

// The key list of one map, in its own order: the map made by the latest
// write, worked out from the list its copy was made from and the keys the
// write touched. Listing the 100,000 keys of a map costs V8 as much as
// copying them, or more (it sorts them by when each was added), in one
// piece no slice can split; and every write of a large sheet copies the
// map the write before made. One list at a time:
// a list per map in the undo history would hold megabytes.
let listed: { map: CellMap; keys: readonly string[] } | null = null;
// The copy handed out last, with the keys it was made from: the write that
// copied fills it in, then notes which keys it wrote (`noteWritten`).
let handedOut: { out: CellMap; keys: readonly string[] } | null = null;

/** The keys of `cells` in their order: the listed ones when `cells` is the latest write's map. */
export function keysOf(cells: CellMap): readonly string[] {
  return listed?.map === cells ? listed.keys : Object.keys(cells);
}

/** `out` is a fresh copy of a map whose keys were `keys`; the write into it comes next. */
export function noteCopy(out: CellMap, keys: readonly string[]): void {
  handedOut = { out, keys };
}

// Keys an object lists first in number order wherever they were added; a
// key list worked out by appending would then be out of order.
const INDEX_LIKE = /^(?:0|[1-9][0-9]*)$/;
const has = (map: CellMap, key: string) => Object.prototype.hasOwnProperty.call(map, key);

/**
 * A write made `next` from a copy of `from` and changed `written` in it:
 * `next`'s keys are the copy's keys without those it deleted, and the
 * keys it added, after them in the order written.
 */
export function noteWritten(next: CellMap, from: CellMap, written: readonly string[]): void {
  const copy = handedOut;
  handedOut = null;
  listed = null;
  if (copy?.out !== next) return;
  const added = new Set<string>();
  let removed = false;
  for (const key of written) {
    const before = has(from, key);
    const after = has(next, key);
    if (after && !before) {
      if (INDEX_LIKE.test(key)) return;
      added.add(key);
    } else if (before && !after) removed = true;
  }
  let keys = removed ? copy.keys.filter((key) => has(next, key)) : copy.keys;
  if (added.size > 0) keys = keys.concat([...added]);
  listed = { map: next, keys };
}

/**
 * One key copied into `out`. A stored record may hold a key named
 * __proto__, which an assignment would take as the map's prototype and lose.
 */
export function copyKey(out: CellMap, from: CellMap, key: string): void {
  if (key === "__proto__") Object.defineProperty(out, key, { value: from[key], writable: true, enumerable: true, configurable: true });
  else out[key] = from[key];
}

function slice(p: Prepared, hasTime: () => boolean): void {
  p.handle = null;
  if (prepared !== p) return;
  if (!p.keys) {
    p.keys = keysOf(p.from);
    if (p.keys.length < PREPARE_FROM) {
      prepared = null;
      return;
    }
  }
  const { keys, from, out } = p;
  while (p.next < keys.length) {
    const end = Math.min(keys.length, p.next + KEYS_PER_LOOK);
    for (let i = p.next; i < end; i++) copyKey(out, from, keys[i]);
    p.next = end;
    if (!hasTime()) break;
  }
  if (p.next < keys.length) p.handle = whenIdleAgain((t) => slice(p, t));
}

/** Starts copying `cells` while the page is idle, in place of any copy begun before. */
export function prepareCopy(cells: CellMap): void {
  if (prepared?.from === cells) return;
  dropPreparedCopy();
  const p: Prepared = { from: cells, keys: null, out: {}, next: 0, handle: null };
  prepared = p;
  p.handle = whenIdle((t) => slice(p, t));
}

export function dropPreparedCopy(): void {
  prepared?.handle?.cancel();
  prepared = null;
}

/**
 * The copy begun for `cells`, finished now; null when none was begun for
 * that map. A copy is handed out once: the caller writes into it.
 */
export function takePreparedCopy(cells: CellMap): CellMap | null {
  const p = prepared;
  if (!p || p.from !== cells) return null;
  p.handle?.cancel();
  prepared = null;
  if (!p.keys) return null;
  const { keys, from, out } = p;
  for (let i = p.next; i < keys.length; i++) copyKey(out, from, keys[i]);
  noteCopy(out, keys);
  return out;
}
