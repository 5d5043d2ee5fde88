// Aggregates and arithmetic.
import { serialText } from "../operand";
import type { Scope } from "../scope";
import { ERROR, approx, numberText, roundDecimal, type RoundingMode } from "../values";
import type { FunctionTable } from "./types";

const n = numberText;

function mean(xs: number[]): number {
  return xs.reduce((a, b) => a + b, 0) / xs.length;
}

function sampleVariance(xs: number[]): number {
  const m = mean(xs);
  return xs.reduce((acc, x) => acc + (x - m) ** 2, 0) / (xs.length - 1);
}

/** a − b, or 0 when the two agree to within rounding noise (MOD(0.3,0.1) is 0). */
function nearlyZeroed(a: number, b: number): number {
  const d = a - b;
  return Math.abs(d) <= Math.abs(a) * 2 ** -48 ? 0 : d;
}

/** The first number of the first argument (a range gives its first number), or null. */
function firstNumber(args: string[], s: Scope): number | null {
  return args.length ? (s.collectNumbers(args.slice(0, 1))[0] ?? null) : null;
}

function rounding(mode: RoundingMode) {
  return (args: string[], s: Scope): string => {
    const digits = Math.trunc(s.number(args[1], 0));
    if (!(digits <= 100)) return ERROR;
    const x = firstNumber(args, s);
    return x === null ? "0" : n(roundDecimal(x, digits, mode));
  };
}

/** A result over dates is a date: shown as one when the first number came from a date, as spreadsheets do. */
function shown(x: number, dated: readonly boolean[]): string {
  return dated[0] ? serialText(x) : n(x);
}

function extreme(pick: (a: number, b: number) => boolean) {
  return (args: string[], s: Scope): string => {
    const dated: boolean[] = [];
    const xs = s.collectNumbers(args, dated);
    if (!xs.length) return "0";
    return shown(xs.reduce((a, b) => (pick(b, a) ? b : a)), dated);
  };
}

/** CEILING and FLOOR: x/step judged on its shown digits, so 0.3/0.1 is 3, not 2.9999999999999996. */
function toMultiple(round: (q: number) => number) {
  return (args: string[], s: Scope): string => {
    const xs = s.collectNumbers(args);
    const step = xs[1] ?? 1;
    // A positive number has no multiple of a negative step on its side of zero.
    if (!xs.length || step === 0 || (xs[0] > 0 && step < 0)) return ERROR;
    return n(approx(round(approx(xs[0] / step)) * step));
  };
}

export const MATH_FUNCTIONS: FunctionTable = {
  SUM: (args, s) => {
    const dated: boolean[] = [];
    return shown(s.collectNumbers(args, dated).reduce((a, b) => a + b, 0), dated);
  },
  AVERAGE: (args, s) => {
    const dated: boolean[] = [];
    const xs = s.collectNumbers(args, dated);
    return xs.length ? shown(mean(xs), dated) : "0";
  },
  MIN: extreme((a, b) => a < b),
  MAX: extreme((a, b) => a > b),
  COUNT: (args, s) => n(s.collectNumbers(args).length),
  COUNTA: (args, s) => {
    let count = 0;
    for (const arg of args) {
      const range = s.range(arg);
      if (range) count += s.rangeValues(range).filter((v) => v !== "").length;
      else if (s.text(arg) !== "") count++;
    }
    return n(count);
  },
  MEDIAN: (args, s) => {
    const xs = s.collectNumbers(args).sort((a, b) => a - b);
    if (!xs.length) return "0";
    const mid = xs.length >> 1;
    return n(xs.length % 2 ? xs[mid] : (xs[mid - 1] + xs[mid]) / 2);
  },
  STDEV: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length < 2 ? "0" : n(Math.sqrt(sampleVariance(xs)));
  },
  VAR: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length < 2 ? "0" : n(sampleVariance(xs));
  },
  ROUND: rounding("half"),
  ROUNDUP: rounding("up"),
  ROUNDDOWN: rounding("down"),
  ABS: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length ? n(Math.abs(xs[0])) : "0";
  },
  POWER: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length < 2 ? ERROR : n(xs[0] ** xs[1]);
  },
  SQRT: (args, s) => {
    const xs = s.collectNumbers(args);
    return !xs.length || xs[0] < 0 ? ERROR : n(Math.sqrt(xs[0]));
  },
  MOD: (args, s) => {
    const xs = s.collectNumbers(args);
    if (xs.length < 2 || xs[1] === 0) return ERROR;
    // The remainder takes the divisor's sign, as in spreadsheets: MOD(-3,2) is 1.
    const [x, d] = xs;
    return n(nearlyZeroed(x, d * Math.floor(approx(x / d))));
  },
  CEILING: toMultiple(Math.ceil),
  FLOOR: toMultiple(Math.floor),
  INT: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length ? n(Math.floor(xs[0])) : "0";
  },
  LOG: (args, s) => {
    const xs = s.collectNumbers(args);
    if (!xs.length || xs[0] <= 0) return ERROR;
    const base = xs[1] ?? 10;
    // log10 is exact at powers of ten, where ln x / ln 10 is not (1000 → 2.9999999999999996).
    return n(base === 10 ? Math.log10(xs[0]) : Math.log(xs[0]) / Math.log(base));
  },
  LN: (args, s) => {
    const xs = s.collectNumbers(args);
    return !xs.length || xs[0] <= 0 ? ERROR : n(Math.log(xs[0]));
  },
  EXP: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length ? n(Math.exp(xs[0])) : "1";
  },
  PI: () => n(Math.PI),
  RAND: (_args, s) => {
    s.volatile();
    return n(Math.random());
  },
  RANDBETWEEN: (args, s) => {
    s.volatile();
    const xs = s.collectNumbers(args);
    if (xs.length < 2) return ERROR;
    const low = Math.ceil(xs[0]);
    const high = Math.floor(xs[1]);
    if (high < low) return ERROR;
    return n(low + Math.floor(Math.random() * (high - low + 1)));
  },
};
MATH_FUNCTIONS.AVG = MATH_FUNCTIONS.AVERAGE;
MATH_FUNCTIONS.POW = MATH_FUNCTIONS.POWER;
