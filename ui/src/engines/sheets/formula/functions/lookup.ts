// Lookups and list functions. Keys match cell values as spreadsheets match
// them: numbers and dates by value, texts without regard to letter case.
// VLOOKUP, HLOOKUP and MATCH also have the approximate mode over sorted
// data (the last entry not past the key).
import { criterionText, matchesCriterion } from "../criteria";
import { compareOperands, dateSerialOf, operandOf } from "../operand";
import type { Scope } from "../scope";
import { ERROR, NOT_AVAILABLE, REF_OUT_OF_RANGE, numberText, readNumber } from "../values";
import type { FunctionTable } from "./types";

/** What a value matches by in an exact lookup; null for an empty value, which matches nothing. */
function matchKey(value: string | number): string | null {
  if (typeof value === "number") return `n${value}`;
  if (value === "") return null;
  const n = readNumber(value) ?? dateSerialOf(value);
  return n === null ? `t${value.toLowerCase()}` : `n${n}`;
}

// Exact lookups over the same range values within a pass share one index
// per column: first position of each key.
const indexes = new WeakMap<readonly string[], Map<number, Map<string, number>>>();

function exactIndex(values: readonly string[], width: number, offset: number): Map<string, number> {
  let byColumn = indexes.get(values);
  if (!byColumn) indexes.set(values, (byColumn = new Map()));
  let index = byColumn.get(offset);
  if (!index) {
    index = new Map();
    for (let i = 0, at = offset; at < values.length; i++, at += width) {
      const key = matchKey(values[at]);
      if (key !== null && !index.has(key)) index.set(key, i);
    }
    byColumn.set(offset, index);
  }
  return index;
}

/** Position (among every `width`-th value from `offset`) of the first value equal to the key, or -1. */
function findExact(key: string | number, values: readonly string[], width: number, offset: number): number {
  const k = matchKey(key);
  if (k === null) return -1;
  const count = Math.ceil((values.length - offset) / width);
  if (count < 8) {
    for (let i = 0; i < count; i++) if (matchKey(values[offset + i * width]) === k) return i;
    return -1;
  }
  return exactIndex(values, width, offset).get(k) ?? -1;
}

/**
 * Approximate match over data sorted ascending (`descending` false): the last
 * position whose value is not greater than the key, before the first that is;
 * for descending data the mirror image. Numbers are compared with numbers and
 * texts with texts; values of the other kind are passed over.
 */
function findSorted(key: string | number, values: readonly string[], width: number, offset: number, descending = false): number {
  const k = typeof key === "number" ? key : operandOf(key);
  const keyIsText = typeof k === "string";
  let found = -1;
  for (let i = 0, at = offset; at < values.length; i++, at += width) {
    const v = operandOf(values[at]);
    if (values[at] === "" || (typeof v === "string") !== keyIsText) continue;
    const order = compareOperands(v, k);
    if (descending ? order < 0 : order > 0) break;
    found = i;
  }
  return found;
}

function find(key: string | number, values: readonly string[], width: number, offset: number, sorted: boolean): number {
  return sorted ? findSorted(key, values, width, offset) : findExact(key, values, width, offset);
}

export const LOOKUP_FUNCTIONS: FunctionTable = {
  VLOOKUP: (args, s) => {
    if (args.length < 3) return ERROR;
    const range = s.range(args[1]);
    const column = Math.trunc(s.number(args[2], NaN));
    if (!range || !(column >= 1)) return ERROR;
    const { values, width } = s.grid(range);
    const row = find(s.argumentValue(args[0]), values, width, 0, s.truth(args[3], false));
    if (row < 0) return NOT_AVAILABLE;
    return column > width ? REF_OUT_OF_RANGE : values[row * width + column - 1];
  },
  HLOOKUP: (args, s) => {
    if (args.length < 3) return ERROR;
    const range = s.range(args[1]);
    const rowIndex = Math.trunc(s.number(args[2], NaN));
    if (!range || !(rowIndex >= 1)) return ERROR;
    const { values, width, height } = s.grid(range);
    const firstRow = values.slice(0, width);
    const col = find(s.argumentValue(args[0]), firstRow, 1, 0, s.truth(args[3], false));
    if (col < 0) return NOT_AVAILABLE;
    return rowIndex > height ? REF_OUT_OF_RANGE : values[(rowIndex - 1) * width + col];
  },
  INDEX: (args, s) => {
    if (args.length < 2) return ERROR;
    const range = s.range(args[0]);
    let row = s.number(args[1], NaN);
    let col = s.number(args[2], 1);
    if (!range || Number.isNaN(row) || Number.isNaN(col)) return ERROR;
    const { values, width, height } = s.grid(range);
    // In a single row, a lone position counts along the row.
    if (height === 1 && args.length === 2) [row, col] = [1, row];
    row = Math.trunc(row);
    col = Math.trunc(col);
    if (row < 1 || col < 1 || row > height || col > width) return REF_OUT_OF_RANGE;
    return values[(row - 1) * width + col - 1];
  },
  MATCH: (args, s) => {
    if (args.length < 2) return ERROR;
    const range = s.range(args[1]);
    if (!range) return ERROR;
    const type = Math.sign(Math.trunc(s.number(args[2], 0)));
    const key = s.argumentValue(args[0]);
    const values = s.rangeValues(range);
    const at = type === 0 ? findExact(key, values, 1, 0) : findSorted(key, values, 1, 0, type < 0);
    return at < 0 ? NOT_AVAILABLE : numberText(at + 1);
  },
  XLOOKUP: (args, s) => {
    if (args.length < 3) return ERROR;
    const lookup = s.range(args[1]);
    const results = s.range(args[2]);
    if (!lookup || !results) return ERROR;
    const keys = s.rangeValues(lookup);
    const returned = s.rangeValues(results);
    const at = findExact(s.argumentValue(args[0]), keys, 1, 0);
    if (at >= 0 && at < returned.length) return returned[at];
    return args.length > 3 ? s.text(args[3]) : NOT_AVAILABLE;
  },
  UNIQUE: (args, s) => {
    const seen = new Set<string>();
    for (const arg of args) {
      const range = s.range(arg);
      const values = range ? s.rangeValues(range) : [s.text(arg)];
      for (const v of values) if (v !== "") seen.add(v);
    }
    return [...seen].join(", ");
  },
  FILTER: (args, s) => {
    if (args.length < 2) return ERROR;
    const range = s.range(args[0]);
    if (!range) return ERROR;
    const { values, width } = s.grid(range);
    const criterion = criterionText(s, args[1]);
    const rows: string[] = [];
    const count = Math.round(values.length / width);
    for (let r = 0; r < count; r++) {
      const row = values.slice(r * width, (r + 1) * width);
      if (matchesCriterion(row[0], criterion)) rows.push(row.join(" "));
    }
    return rows.join("; ");
  },
  ARRAYFORMULA: (args, s) => s.formula(args.join(",")),
};
