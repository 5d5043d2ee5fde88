// Lookups and list functions. Keys match cell values as exact text.
import { criterionText, matchesCriterion } from "../criteria";
import { expandRange, rangeWidth } from "../references";
import { ERROR, NOT_AVAILABLE, REF_OUT_OF_RANGE, numberText } from "../values";
import type { FunctionTable } from "./types";

function cornerBounds(r: { start: { col: number; row: number }; end: { col: number; row: number } }) {
  return {
    c0: Math.min(r.start.col, r.end.col),
    c1: Math.max(r.start.col, r.end.col),
    r0: Math.min(r.start.row, r.end.row),
    r1: Math.max(r.start.row, r.end.row),
  };
}

export const LOOKUP_FUNCTIONS: FunctionTable = {
  VLOOKUP: (args, s) => {
    if (args.length < 3) return ERROR;
    const range = s.range(args[1]);
    const column = s.literal(args[2], NaN);
    if (!range || !(column >= 1)) return ERROR;
    const key = s.text(args[0]);
    const { c0, c1, r0, r1 } = cornerBounds(range);
    for (let row = r0; row <= r1; row++) {
      if (s.cell({ col: c0, row }) !== key) continue;
      if (column > c1 - c0 + 1) return REF_OUT_OF_RANGE;
      return s.cell({ col: c0 + Math.trunc(column) - 1, row });
    }
    return NOT_AVAILABLE;
  },
  HLOOKUP: (args, s) => {
    if (args.length < 3) return ERROR;
    const range = s.range(args[1]);
    const rowIndex = s.literal(args[2], NaN);
    if (!range || !(rowIndex >= 1)) return ERROR;
    const key = s.text(args[0]);
    const { c0, c1, r0 } = cornerBounds(range);
    for (let col = c0; col <= c1; col++) {
      if (s.cell({ col, row: r0 }) === key) return s.cell({ col, row: r0 + Math.trunc(rowIndex) - 1 });
    }
    return NOT_AVAILABLE;
  },
  INDEX: (args, s) => {
    if (args.length < 2) return ERROR;
    const range = s.range(args[0]);
    const row = s.literal(args[1], NaN);
    const col = s.literal(args[2], 1);
    if (!range || Number.isNaN(row) || Number.isNaN(col)) return ERROR;
    const target = { col: range.start.col + Math.trunc(col) - 1, row: range.start.row + Math.trunc(row) - 1 };
    if (target.col < 0 || target.row < 0) return "";
    return s.cell(target);
  },
  MATCH: (args, s) => {
    if (args.length < 2) return ERROR;
    const range = s.range(args[1]);
    if (!range) return ERROR;
    const key = s.text(args[0]);
    const at = s.rangeValues(range).indexOf(key);
    return at < 0 ? NOT_AVAILABLE : numberText(at + 1);
  },
  XLOOKUP: (args, s) => {
    if (args.length < 3) return ERROR;
    const lookup = s.range(args[1]);
    const results = s.range(args[2]);
    if (!lookup || !results) return ERROR;
    const key = s.text(args[0]);
    const keys = s.rangeValues(lookup);
    const returned = expandRange(results);
    for (let i = 0; i < Math.min(keys.length, returned.length); i++) {
      if (keys[i] === key) return s.cell(returned[i]);
    }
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
    const width = rangeWidth(range);
    const values = s.rangeValues(range);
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
