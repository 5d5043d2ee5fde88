// Criteria of COUNTIF and its relatives: comparisons, exact texts and
// wildcard patterns.
import type { Scope } from "./scope";
import { readNumber } from "./values";

/** The criterion argument evaluated as a formula body, trimmed, with one leading and one trailing quote removed. */
export function criterionText(scope: Scope, arg: string): string {
  let c = scope.formula(arg).trim();
  if (c.startsWith('"') || c.startsWith("'")) c = c.slice(1);
  if (c.endsWith('"') || c.endsWith("'")) c = c.slice(0, -1);
  return c;
}

const patterns = new Map<string, RegExp>();

function wildcardPattern(criterion: string): RegExp {
  let re = patterns.get(criterion);
  if (!re) {
    const source = [...criterion]
      .map((ch) => (ch === "*" ? "[\\s\\S]*" : ch === "?" ? "[\\s\\S]" : ch.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&")))
      .join("");
    re = new RegExp(`^${source}$`, "i");
    if (patterns.size > 1000) patterns.clear();
    patterns.set(criterion, re);
  }
  return re;
}

function compareNumbers(value: string, rest: string, test: (a: number, b: number) => boolean): boolean {
  const a = readNumber(value);
  const b = readNumber(rest);
  return a !== null && b !== null && test(a, b);
}

/** Whether a cell value matches a prepared criterion text. */
export function matchesCriterion(cellValue: string, criterion: string): boolean {
  const value = cellValue.trim();
  if (criterion === "") return false;
  if (criterion.startsWith(">=")) return compareNumbers(value, criterion.slice(2), (a, b) => a >= b);
  if (criterion.startsWith("<=")) return compareNumbers(value, criterion.slice(2), (a, b) => a <= b);
  if (criterion.startsWith("<>")) return value !== criterion.slice(2);
  if (criterion.startsWith(">")) return compareNumbers(value, criterion.slice(1), (a, b) => a > b);
  if (criterion.startsWith("<")) return compareNumbers(value, criterion.slice(1), (a, b) => a < b);
  if (criterion.startsWith("=")) return value === criterion.slice(1);
  if (criterion.includes("*") || criterion.includes("?")) return wildcardPattern(criterion).test(value);
  const a = readNumber(value);
  const b = readNumber(criterion);
  if (a !== null && b !== null) return a === b;
  return value.toLowerCase() === criterion.toLowerCase();
}
