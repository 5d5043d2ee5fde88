// The next copy of a large sheet's cell map, made ahead of time. Stored
// maps are never changed in place, so every write copies the sheet's map
// first; for 100,000 cells that copy alone takes several frames, between
// the Enter and the cell drawn. While the page is idle, the shown sheet's
// map is copied in small slices instead, and the write that follows takes
// the copy and finishes whatever is left of it.
import type { CellMap } from "../engines/sheets";
import { whenIdle, type IdleHandle } from "./idle";

/** Smaller maps copy at the write itself in well under a frame. */
export const PREPARE_FROM = 10_000;
// Keys copied between two looks at the clock.
const KEYS_PER_LOOK = 512;

interface Prepared {
  from: CellMap;
  /** The map's keys, read by the first slice. */
  keys: string[] | null;
  out: CellMap;
  next: number;
  handle: IdleHandle | null;
}

let prepared: Prepared | null = null;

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
    p.keys = Object.keys(p.from);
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
  if (p.next < keys.length) p.handle = whenIdle((t) => slice(p, t));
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
  return out;
}
