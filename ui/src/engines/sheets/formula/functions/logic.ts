// Logic and tests. Conditions and results are formula bodies.
import { ERROR, NOT_AVAILABLE, isTruthy, readNumber, truthText } from "../values";
import { dateSerialOf } from "../operand";
import type { FunctionTable } from "./types";

/** Error values, and what a division by zero shows (Infinity, -Infinity, NaN). */
function isErrorValue(value: string): boolean {
  return value.startsWith("#") || value === "Infinity" || value === "-Infinity" || value === "NaN";
}

export const LOGIC_FUNCTIONS: FunctionTable = {
  IF: (args, s) => {
    if (args.length === 0) return ERROR;
    if (args.length === 1) return truthText(isTruthy(s.formula(args[0])));
    // Without an else branch a false condition gives false.
    if (isTruthy(s.formula(args[0]))) return s.result(args[1]);
    return args.length > 2 ? s.result(args[2]) : "false";
  },
  IFS: (args, s) => {
    for (let i = 0; i + 1 < args.length; i += 2) {
      if (isTruthy(s.formula(args[i]))) return s.result(args[i + 1]);
    }
    return NOT_AVAILABLE;
  },
  IFERROR: (args, s) => {
    if (args.length < 2) return ERROR;
    const value = s.result(args[0]);
    return isErrorValue(value) ? s.result(args[1]) : value;
  },
  AND: (args, s) => truthText(args.every((a) => isTruthy(s.formula(a)))),
  OR: (args, s) => truthText(args.some((a) => isTruthy(s.formula(a)))),
  NOT: (args, s) => truthText(!isTruthy(args.length ? s.formula(args[0]) : "0")),
  ISBLANK: (args, s) => truthText(s.text(args[0]) === ""),
  ISNUMBER: (args, s) => {
    if (!args.length) return "false";
    const v = s.argumentValue(args[0]);
    // Dates are numbers to a spreadsheet.
    return truthText(typeof v === "number" || readNumber(v) !== null || dateSerialOf(v) !== null);
  },
};
