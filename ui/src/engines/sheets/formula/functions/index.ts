// The function table, by upper-case name.
import { CONDITIONAL_FUNCTIONS } from "./conditional";
import { DATE_FUNCTIONS } from "./dates";
import { FINANCE_FUNCTIONS } from "./finance";
import { LOGIC_FUNCTIONS } from "./logic";
import { LOOKUP_FUNCTIONS } from "./lookup";
import { MATH_FUNCTIONS } from "./math";
import { TEXT_FUNCTIONS } from "./text";
import type { FormulaFunction } from "./types";

export type { FormulaFunction } from "./types";

export const FUNCTIONS: ReadonlyMap<string, FormulaFunction> = new Map(
  Object.entries({
    ...MATH_FUNCTIONS,
    ...LOGIC_FUNCTIONS,
    ...CONDITIONAL_FUNCTIONS,
    ...LOOKUP_FUNCTIONS,
    ...TEXT_FUNCTIONS,
    ...DATE_FUNCTIONS,
    ...FINANCE_FUNCTIONS,
  }),
);

/** The names formula autocomplete offers, in its order; the finance functions are left out. */
export const FUNCTION_NAMES: readonly string[] = [
  "SUM", "AVERAGE", "AVG", "COUNT", "COUNTA", "COUNTIF", "COUNTIFS", "SUMIF", "SUMIFS", "AVERAGEIF",
  "AVERAGEIFS", "MIN", "MAX", "MEDIAN", "STDEV", "VAR", "ROUND", "ROUNDUP", "ROUNDDOWN", "INT", "ABS",
  "CEILING", "FLOOR", "MOD", "POWER", "POW", "SQRT", "EXP", "LN", "LOG", "PI", "RAND", "RANDBETWEEN",
  "IF", "IFS", "IFERROR", "AND", "OR", "NOT", "ISBLANK", "ISNUMBER", "CONCAT", "CONCATENATE", "LEFT",
  "RIGHT", "MID", "LEN", "TRIM", "UPPER", "LOWER", "PROPER", "SUBSTITUTE", "REPT", "FIND", "SEARCH",
  "TEXT", "DATE", "DATEVALUE", "DATEDIF", "DAY", "MONTH", "YEAR", "TODAY", "NOW", "VLOOKUP", "HLOOKUP",
  "XLOOKUP", "MATCH", "INDEX", "UNIQUE", "FILTER", "ARRAYFORMULA",
];
