// The cells a formula text names directly, found by pattern rather than by
// evaluation. Used only to order a recalculation (dependencies first); the
// values themselves always come from evaluating the formula.
import { cellKey, parseCellKey } from "../address";
import { rangeKeys } from "./references";

export interface DirectReference {
  sheet: string | null;
  /** Identifies a range, so a pass need look into each range once; null for a single cell. */
  range: string | null;
  keys: readonly string[];
}

const REFERENCE =
  /(?:'([^']+)'!|([A-Za-z0-9_][A-Za-z0-9_ ]*)!)?(\$?[A-Za-z]+\$?\d+)(?::(\$?[A-Za-z]+\$?\d+))?/g;

const found = new Map<string, DirectReference[]>();
const MAX_CACHED = 50_000;

export function directReferences(body: string): DirectReference[] {
  let refs = found.get(body);
  if (refs) return refs;
  refs = [];
  for (const m of body.matchAll(REFERENCE)) {
    const start = parseCellKey(m[3]);
    if (!start) continue;
    const end = m[4] ? parseCellKey(m[4]) : null;
    const sheet = m[1] ?? m[2]?.trim() ?? null;
    if (end) refs.push({ sheet, range: `${m[3]}:${m[4]}`.replace(/\$/g, "").toUpperCase(), keys: rangeKeys({ start, end }) });
    else refs.push({ sheet, range: null, keys: [cellKey(start)] });
  }
  if (found.size >= MAX_CACHED) found.clear();
  found.set(body, refs);
  return refs;
}
