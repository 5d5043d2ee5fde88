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

type Matcher = (value: string) => boolean;

const compiled = new Map<string, Matcher>();

function wildcardPattern(criterion: string): RegExp {
  const source = [...criterion]
    .map((ch) => (ch === "*" ? "[\\s\\S]*" : ch === "?" ? "[\\s\\S]" : ch.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&")))
    .join("");
  return new RegExp(`^${source}$`, "i");
}

function numeric(rest: string, test: (a: number, b: number) => boolean): Matcher {
  const b = readNumber(rest);
  if (b === null) return () => false;
  return (value) => {
    const a = readNumber(value);
    return a !== null && test(a, b);
  };
}

function compile(criterion: string): Matcher {
  if (criterion === "") return () => false;
  if (criterion.startsWith(">=")) return numeric(criterion.slice(2), (a, b) => a >= b);
  if (criterion.startsWith("<=")) return numeric(criterion.slice(2), (a, b) => a <= b);
  if (criterion.startsWith("<>")) {
    const rest = criterion.slice(2);
    return (value) => value !== rest;
  }
  if (criterion.startsWith(">")) return numeric(criterion.slice(1), (a, b) => a > b);
  if (criterion.startsWith("<")) return numeric(criterion.slice(1), (a, b) => a < b);
  if (criterion.startsWith("=")) {
    const rest = criterion.slice(1);
    return (value) => value === rest;
  }
  if (criterion.includes("*") || criterion.includes("?")) {
    const re = wildcardPattern(criterion);
    return (value) => re.test(value);
  }
  const b = readNumber(criterion);
  const lower = criterion.toLowerCase();
  return (value) => {
    const a = b === null ? null : readNumber(value);
    if (a !== null) return a === b;
    return value.toLowerCase() === lower;
  };
}

/** Whether a cell value (trimmed first) matches a prepared criterion text. */
export function matchesCriterion(cellValue: string, criterion: string): boolean {
  let matcher = compiled.get(criterion);
  if (!matcher) {
    if (compiled.size > 2000) compiled.clear();
    matcher = compile(criterion);
    compiled.set(criterion, matcher);
  }
  return matcher(cellValue.trim());
}
