// Conditional aggregates: ranges paired position by position with criteria.
import { criterionText, matchesCriterion } from "../criteria";
import type { SheetRange } from "../references";
import { aggregateNumber, type Scope } from "../scope";
import { ERROR, numberText } from "../values";
import type { FunctionTable } from "./types";

/** The range of `range`'s shape whose top-left cell is `anchor`'s top-left cell. */
function sameShapeAt(anchor: SheetRange, range: SheetRange): SheetRange {
  const col = Math.min(anchor.start.col, anchor.end.col);
  const row = Math.min(anchor.start.row, anchor.end.row);
  const width = Math.abs(range.end.col - range.start.col);
  const height = Math.abs(range.end.row - range.start.row);
  return { sheet: anchor.sheet, start: { col, row }, end: { col: col + width, row: row + height } };
}

function sumIf(args: string[], s: Scope): number[] | null {
  if (args.length < 2) return null;
  const range = s.range(args[0]);
  const given = args.length > 2 ? s.range(args[2]) : range;
  if (!range || !given) return null;
  // As in spreadsheets, the sum range takes the criteria range's shape from its top-left cell.
  const sumRange = given === range ? range : sameShapeAt(given, range);
  const criterion = criterionText(s, args[1]);
  const tested = s.rangeValues(range);
  const summed = sumRange === range ? tested : s.rangeValues(sumRange);
  const out: number[] = [];
  for (let i = 0; i < tested.length; i++) {
    if (!matchesCriterion(tested[i], criterion)) continue;
    const x = aggregateNumber(summed[i]);
    if (x !== null) out.push(x);
  }
  return out;
}

/** Positions of the first range where every (range, criterion) pair from `from` on matches; null when invalid. */
function matchingPositions(args: string[], from: number, length: number, s: Scope): boolean[] | null {
  const pairs: (readonly string[])[] = [];
  for (let i = from; i + 1 < args.length; i += 2) {
    const range = s.range(args[i]);
    if (!range) return null;
    const values = s.rangeValues(range);
    if (values.length < length) return null;
    pairs.push(values);
  }
  const matched: boolean[] = [];
  for (let pos = 0; pos < length; pos++) {
    let all = true;
    for (let p = 0; p < pairs.length && all; p++) {
      // Each criterion is evaluated again for every position.
      all = matchesCriterion(pairs[p][pos], criterionText(s, args[from + 2 * p + 1]));
    }
    matched.push(all);
  }
  return matched;
}

function sumIfs(args: string[], s: Scope): number[] | null {
  if (args.length < 3 || args.length % 2 === 0) return null;
  const sumRange = s.range(args[0]);
  if (!sumRange) return null;
  const summed = s.rangeValues(sumRange);
  const matched = matchingPositions(args, 1, summed.length, s);
  if (!matched) return null;
  const out: number[] = [];
  summed.forEach((v, i) => {
    const x = aggregateNumber(v);
    if (matched[i] && x !== null) out.push(x);
  });
  return out;
}

const total = (xs: number[]) => xs.reduce((a, b) => a + b, 0);

export const CONDITIONAL_FUNCTIONS: FunctionTable = {
  COUNTIF: (args, s) => {
    if (args.length < 2) return ERROR;
    const range = s.range(args[0]);
    if (!range) return ERROR;
    const criterion = criterionText(s, args[1]);
    return numberText(s.rangeValues(range).filter((v) => matchesCriterion(v, criterion)).length);
  },
  SUMIF: (args, s) => {
    const xs = sumIf(args, s);
    return xs ? numberText(total(xs)) : ERROR;
  },
  AVERAGEIF: (args, s) => {
    const xs = sumIf(args, s);
    if (!xs) return ERROR;
    return xs.length ? numberText(total(xs) / xs.length) : "0";
  },
  COUNTIFS: (args, s) => {
    if (args.length < 2 || args.length % 2 !== 0) return ERROR;
    const first = s.range(args[0]);
    if (!first) return ERROR;
    const matched = matchingPositions(args, 0, s.rangeValues(first).length, s);
    return matched ? numberText(matched.filter(Boolean).length) : ERROR;
  },
  SUMIFS: (args, s) => {
    const xs = sumIfs(args, s);
    return xs ? numberText(total(xs)) : ERROR;
  },
  AVERAGEIFS: (args, s) => {
    const xs = sumIfs(args, s);
    if (!xs) return ERROR;
    return xs.length ? numberText(total(xs) / xs.length) : "0";
  },
};
