// What a function sees of the sheet while it is evaluated: argument
// values, numbers of ranges, nested formula bodies and cell values.
import { cellKey, type CellRef } from "../address";
import { parseRange, rangeKeys, type CellRange } from "./references";
import { readNumber, unquote, numberText } from "./values";

const PLAIN_CELL = /^[A-Za-z]+\d+$/;
const CALL = /^[A-Za-z_]+\(/;

export abstract class Scope {
  /** True when the last `resolve` closed a reference cycle. */
  lastClosed = false;

  /** Value of a reference text (maybe sheet-qualified, "$"-marked); "#CIRCULAR" when it closes a cycle. */
  abstract resolve(ref: string): string;
  /** Value of a cell of the current sheet by key, as a reference to it would give. */
  abstract cellByKey(key: string): string;

  cell(ref: CellRef): string {
    return this.cellByKey(cellKey(ref));
  }
  /** Evaluates a text as a formula body in this sheet and chain. */
  abstract formula(body: string): string;

  /**
   * `argumentValue`: a plain cell reference gives its value, a number itself,
   * a quoted text the text inside. Anything else is evaluated as a formula
   * body, so "$A$1", "Sheet2!B2", nested calls and expressions give their
   * values; a text that is no formula comes back unchanged. Texts with a
   * colon outside a call are ranges, which the functions read themselves.
   */
  argumentValue(arg: string): string | number {
    let v: string;
    if (PLAIN_CELL.test(arg)) {
      v = this.resolve(arg);
    } else {
      const n = readNumber(arg);
      if (n !== null) return n;
      const inside = unquote(arg);
      if (inside !== null) return inside;
      if (arg.includes(":") && !CALL.test(arg)) return arg;
      v = this.formula(arg);
    }
    const n = readNumber(v);
    return n === null ? v : n;
  }

  /** The argument value written as text. */
  text(arg: string | undefined): string {
    if (arg === undefined) return "";
    const v = this.argumentValue(arg);
    return typeof v === "number" ? numberText(v) : v;
  }

  /** `collectNumbers`: numbers of ranges' cells and of numeric argument values, in order. */
  collectNumbers(args: readonly string[]): number[] {
    const out: number[] = [];
    for (const arg of args) {
      if (arg.includes(":") && !CALL.test(arg)) {
        const range = parseRange(arg);
        if (!range) continue;
        for (const key of rangeKeys(range)) {
          const n = readNumber(this.cellByKey(key));
          if (n !== null) out.push(n);
        }
      } else {
        const v = this.argumentValue(arg);
        if (typeof v === "number") out.push(v);
      }
    }
    return out;
  }

  /** A result argument of IF, IFS and IFERROR: a quoted text gives the text, else the formula's value. */
  result(arg: string | undefined): string {
    if (arg === undefined) return "";
    return unquote(arg) ?? this.formula(arg);
  }

  /** A "literal" positional number: the argument's own text, never looked up. */
  literal(arg: string | undefined, fallback: number): number {
    if (arg === undefined) return fallback;
    return readNumber(arg) ?? fallback;
  }

  range(arg: string | undefined): CellRange | null {
    return arg === undefined ? null : parseRange(arg);
  }

  rangeValues(range: CellRange): string[] {
    return rangeKeys(range).map((key) => this.cellByKey(key));
  }
}
