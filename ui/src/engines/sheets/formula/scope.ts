// What a function sees of the sheet while it is evaluated: argument
// values, numbers of ranges, nested formula bodies and cell values.
import type { OperandSource } from "./expression";
import { dateSerialOf, numberOf, operandOf, type Operand } from "./operand";
import { parseSheetRange, rangeKeys, type SheetRange } from "./references";
import { readNumber, unquote, numberText } from "./values";

const PLAIN_CELL = /^[A-Za-z]+\d+$/;
const CALL = /^[A-Za-z_]+\(/;

/** A range's values with its width, so functions can walk rows and columns. */
export interface RangeValues {
  values: readonly string[];
  width: number;
  height: number;
}

/**
 * The number a value stands for in an aggregate: numbers, dates (day
 * serials) and truth values (1 and 0) count, as in spreadsheets; other texts
 * and empty cells do not.
 */
export function aggregateNumber(value: string): number | null {
  const n = readNumber(value);
  if (n !== null || value === "") return n;
  if (value.length <= 7) {
    const lower = value.trim().toLowerCase();
    if (lower === "true") return 1;
    if (lower === "false") return 0;
  }
  return dateSerialOf(value);
}

export abstract class Scope {
  /** True when the last `resolve` closed a reference cycle. */
  lastClosed = false;
  /** How expressions read their operands in this scope, made once (body.ts): an expression is evaluated for every computed cell. */
  operands: OperandSource | null = null;
  /**
   * The number the body evaluated last in this scope came to, when it was a
   * finite number from an expression (its value is that number's text):
   * kept beside the text, so what reads the cell does not parse it back.
   */
  resultNumber: number | undefined = undefined;

  /** Value of a reference text (maybe sheet-qualified, "$"-marked; `plain`: known to be a key of this sheet); "#CIRCULAR" when it closes a cycle. */
  abstract resolve(ref: string, plain?: boolean): string;
  /** The operand a reference stands for in an expression: its value read as number, truth value, date or text. */
  resolveOperand(ref: string, plain: boolean): Operand {
    return operandOf(this.resolve(ref, plain));
  }
  /** Value of a cell of the current sheet by key, as a reference to it would give. */
  abstract cellByKey(key: string): string;
  /** Evaluates a text as a formula body in this sheet and chain. */
  abstract formula(body: string): string;
  /** The values of a range's cells in `expandRange` order. */
  abstract rangeValues(range: SheetRange): readonly string[];
  /** Called by functions whose value changes at every recalculation (RAND, NOW …). */
  volatile(): void {}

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

  /**
   * `collectNumbers`: numbers of ranges' cells and of argument values, in
   * order; dates count as their day serials. `dated`, when given, is told
   * which of the numbers came from dates.
   */
  collectNumbers(args: readonly string[], dated?: boolean[]): number[] {
    const out: number[] = [];
    const push = (value: string) => {
      const n = aggregateNumber(value);
      if (n === null) return;
      out.push(n);
      dated?.push(readNumber(value) === null && dateSerialOf(value) !== null);
    };
    for (const arg of args) {
      if (arg.includes(":") && !CALL.test(arg)) {
        const range = this.range(arg);
        if (!range) continue;
        for (const value of this.rangeValues(range)) push(value);
      } else {
        const v = this.argumentValue(arg);
        if (typeof v === "number") {
          out.push(v);
          dated?.push(false);
        } else {
          push(v);
        }
      }
    }
    return out;
  }

  /** A result argument of IF, IFS and IFERROR: a quoted text gives the text, else the formula's value. */
  result(arg: string | undefined): string {
    if (arg === undefined) return "";
    return unquote(arg) ?? this.formula(arg);
  }

  /**
   * A positional number (digits, counts, columns): the argument's value, so
   * references and nested calls work; an empty cell is 0, and a missing
   * argument or one that is no number gives the fallback.
   */
  number(arg: string | undefined, fallback: number): number {
    if (arg === undefined || arg === "") return fallback;
    const v = this.argumentValue(arg);
    if (typeof v === "number") return v;
    const op = operandOf(v);
    return typeof op === "string" ? fallback : numberOf(op);
  }

  /** A truth-value argument such as VLOOKUP's sorted flag; missing → the fallback. */
  truth(arg: string | undefined, fallback: boolean): boolean {
    if (arg === undefined || arg === "") return fallback;
    const v = this.argumentValue(arg);
    if (typeof v === "number") return v !== 0;
    const lower = v.trim().toLowerCase();
    return !(lower === "false" || lower === "0" || lower === "");
  }

  range(arg: string | undefined): SheetRange | null {
    return arg === undefined ? null : parseSheetRange(arg);
  }

  /** A range's values with its shape. */
  grid(range: SheetRange): RangeValues {
    const width = Math.abs(range.end.col - range.start.col) + 1;
    const height = Math.abs(range.end.row - range.start.row) + 1;
    return { values: this.rangeValues(range), width, height };
  }

  /** The default reading of a range: each cell through the resolver. */
  protected resolveRange(range: SheetRange): string[] {
    const keys = rangeKeys(range);
    if (range.sheet === null) return keys.map((key) => this.cellByKey(key));
    const prefix = `'${range.sheet}'!`;
    return keys.map((key) => this.resolve(prefix + key));
  }
}
