// Finance functions: rate r, periods n.
import { ERROR, numberText, readNumber, roundHalfUp } from "../values";
import type { FunctionTable } from "./types";

function newton(start: number, f: (r: number) => number, df: (r: number) => number): number | null {
  let r = start;
  for (let step = 0; step < 100; step++) {
    const y = f(r);
    if (Math.abs(y) < 1e-7) break;
    const slope = df(r);
    if (slope === 0) return null;
    r -= y / slope;
  }
  return r;
}

export const FINANCE_FUNCTIONS: FunctionTable = {
  PMT: (args, s) => {
    const [r, n, pv, fv = 0] = s.collectNumbers(args);
    if (pv === undefined) return ERROR;
    if (r === 0) return numberText(-(pv + fv) / n);
    const g = (1 + r) ** n;
    return numberText(roundHalfUp(-(pv * r * g + fv * r) / (g - 1), 2));
  },
  FV: (args, s) => {
    const [r, n, pmt, pv = 0] = s.collectNumbers(args);
    if (pmt === undefined) return ERROR;
    if (r === 0) return numberText(-(pv + pmt * n));
    const g = (1 + r) ** n;
    return numberText(roundHalfUp(-(pv * g + (pmt * (g - 1)) / r), 2));
  },
  PV: (args, s) => {
    const [r, n, pmt, fv = 0] = s.collectNumbers(args);
    if (pmt === undefined) return ERROR;
    if (r === 0) return numberText(-(fv + pmt * n));
    return numberText(roundHalfUp(-(fv / (1 + r) ** n + (pmt * (1 - (1 + r) ** -n)) / r), 2));
  },
  NPV: (args, s) => {
    if (args.length < 2) return ERROR;
    const rateValue = s.argumentValue(args[0]);
    const rate = typeof rateValue === "number" ? rateValue : readNumber(rateValue);
    if (rate === null) return ERROR;
    const values = s.collectNumbers(args.slice(1));
    const total = values.reduce((acc, v, i) => acc + v / (1 + rate) ** (i + 1), 0);
    return numberText(roundHalfUp(total, 2));
  },
  IRR: (args, s) => {
    const values = s.collectNumbers(args.slice(0, 1));
    if (values.length < 2) return ERROR;
    const r = newton(
      s.number(args[1], 0.1),
      (x) => values.reduce((acc, v, i) => acc + v / (1 + x) ** i, 0),
      (x) => values.reduce((acc, v, i) => acc - (i * v) / (1 + x) ** (i + 1), 0),
    );
    return r === null ? ERROR : numberText(roundHalfUp(r, 4));
  },
  RATE: (args, s) => {
    const [n, pmt, pv] = s.collectNumbers(args);
    if (pv === undefined) return ERROR;
    const r = newton(
      0.1,
      (x) => pv * (1 + x) ** n + (pmt * ((1 + x) ** n - 1)) / x,
      (x) => pv * n * (1 + x) ** (n - 1) + (pmt * (n * (1 + x) ** (n - 1) * x - (1 + x) ** n + 1)) / (x * x),
    );
    return r === null ? ERROR : numberText(roundHalfUp(r, 4));
  },
  PERCENTCHANGE: (args, s) => {
    const [from, to] = s.collectNumbers(args);
    if (to === undefined || from === 0) return ERROR;
    return numberText(roundHalfUp(((to - from) / Math.abs(from)) * 100, 2));
  },
  GROWTH: (args, s) => {
    const [start, end, periods] = s.collectNumbers(args);
    if (periods === undefined || start <= 0 || periods === 0) return ERROR;
    return numberText(roundHalfUp(((end / start) ** (1 / periods) - 1) * 100, 2));
  },
};
