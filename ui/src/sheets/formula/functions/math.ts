// Aggregates and arithmetic.
import { ERROR, numberText } from "../values";
import type { FunctionTable } from "./types";

const n = numberText;

function mean(xs: number[]): number {
  return xs.reduce((a, b) => a + b, 0) / xs.length;
}

function sampleVariance(xs: number[]): number {
  const m = mean(xs);
  return xs.reduce((acc, x) => acc + (x - m) ** 2, 0) / (xs.length - 1);
}

export const MATH_FUNCTIONS: FunctionTable = {
  SUM: (args, s) => n(s.collectNumbers(args).reduce((a, b) => a + b, 0)),
  AVERAGE: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length ? n(mean(xs)) : "0";
  },
  MIN: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length ? n(xs.reduce((a, b) => Math.min(a, b))) : "0";
  },
  MAX: (args, s) => {
    const xs = s.collectNumbers(args);
    return xs.length ? n(xs.reduce((a, b) => Math.max(a, b))) : "0";
  },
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
  ROUND: (args, s) => {
    const digits = Math.trunc(s.literal(args[1], 0));
    if (!(digits >= 0 && digits <= 100)) return ERROR;
    const xs = s.collectNumbers(args);
    if (!xs.length) return "0";
    // toFixed rounds on the double's exact decimal value, halves away from zero.
    return n(Number(xs[0].toFixed(digits)));
  },
  ROUNDUP: (args, s) => {
    const xs = s.collectNumbers(args);
    if (!xs.length) return "0";
    const scale = 10 ** s.literal(args[1], 0);
    return n(Math.ceil(xs[0] * scale) / scale);
  },
  ROUNDDOWN: (args, s) => {
    const xs = s.collectNumbers(args);
    if (!xs.length) return "0";
    const scale = 10 ** s.literal(args[1], 0);
    return n(Math.floor(xs[0] * scale) / scale);
  },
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
    return xs.length < 2 || xs[1] === 0 ? ERROR : n(xs[0] % xs[1]);
  },
  CEILING: (args, s) => {
    const xs = s.collectNumbers(args);
    const step = xs[1] ?? 1;
    return !xs.length || step === 0 ? ERROR : n(Math.ceil(xs[0] / step) * step);
  },
  FLOOR: (args, s) => {
    const xs = s.collectNumbers(args);
    const step = xs[1] ?? 1;
    return !xs.length || step === 0 ? ERROR : n(Math.floor(xs[0] / step) * step);
  },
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
  RAND: () => n(Math.random()),
  RANDBETWEEN: (args, s) => {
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
