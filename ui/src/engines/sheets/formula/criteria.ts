// Criteria of COUNTIF and its relatives: comparisons, equality and
// wildcard patterns, matched as spreadsheets do: texts without regard to
// letter case, numbers and dates by value, the empty criterion against
// blank cells.
import { compareTexts, dateSerialOf } from "./operand";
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

/** Numbers and dates (as day serials) are compared by value. */
function valueNumber(text: string): number | null {
  return readNumber(text) ?? dateSerialOf(text);
}

function wildcardPattern(criterion: string): RegExp {
  const source = [...criterion]
    .map((ch) => (ch === "*" ? "[\\s\\S]*" : ch === "?" ? "[\\s\\S]" : ch.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&")))
    .join("");
  return new RegExp(`^${source}$`, "i");
}

const hasWildcard = (text: string) => text.includes("*") || text.includes("?");

/** Equality with a criterion text: numbers by value, wildcards as patterns, other texts ignoring case. */
function equalTo(rest: string): Matcher {
  if (rest === "") return (value) => value === "";
  const n = valueNumber(rest);
  if (n !== null) return (value) => valueNumber(value) === n;
  if (hasWildcard(rest)) {
    const re = wildcardPattern(rest);
    return (value) => value !== "" && re.test(value);
  }
  return (value) => value !== "" && compareTexts(value, rest) === 0;
}

/** An ordering criterion: numbers (and dates) against numbers, texts against texts. */
function ordered(rest: string, test: (order: number) => boolean): Matcher {
  const n = valueNumber(rest);
  if (n !== null) {
    return (value) => {
      const a = valueNumber(value);
      return a !== null && test(a - n);
    };
  }
  return (value) => value !== "" && valueNumber(value) === null && test(compareTexts(value, rest));
}

function compile(criterion: string): Matcher {
  if (criterion === "") return (value) => value === "";
  if (criterion.startsWith(">=")) return ordered(criterion.slice(2), (o) => o >= 0);
  if (criterion.startsWith("<=")) return ordered(criterion.slice(2), (o) => o <= 0);
  if (criterion.startsWith("<>")) {
    const equal = equalTo(criterion.slice(2));
    return (value) => !equal(value);
  }
  if (criterion.startsWith(">")) return ordered(criterion.slice(1), (o) => o > 0);
  if (criterion.startsWith("<")) return ordered(criterion.slice(1), (o) => o < 0);
  if (criterion.startsWith("=")) return equalTo(criterion.slice(1));
  return equalTo(criterion);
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
