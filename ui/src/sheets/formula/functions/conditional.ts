// Conditional aggregates: ranges paired position by position with criteria.
import { criterionText, matchesCriterion } from "../criteria";
import type { Scope } from "../scope";
import { ERROR, numberText, readNumber } from "../values";
import type { FunctionTable } from "./types";

function sumIf(args: string[], s: Scope): number[] | null {
  if (args.length < 2) return null;
  const range = s.range(args[0]);
  const sumRange = args.length > 2 ? s.range(args[2]) : range;
  if (!range || !sumRange) return null;
  const criterion = criterionText(s, args[1]);
  const tested = s.rangeValues(range);
  const summed = sumRange === range ? tested : s.rangeValues(sumRange);
  const out: number[] = [];
  for (let i = 0; i < Math.min(tested.length, summed.length); i++) {
    if (!matchesCriterion(tested[i], criterion)) continue;
    const x = readNumber(summed[i]);
    if (x !== null) out.push(x);
  }
  return out;
}

/** Positions of the first range where every (range, criterion) pair from `from` on matches; null when invalid. */
function matchingPositions(args: string[], from: number, length: number, s: Scope): boolean[] | null {
  const pairs: string[][] = [];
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
    const x = readNumber(v);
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
