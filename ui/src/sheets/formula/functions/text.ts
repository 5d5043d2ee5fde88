// Text functions. Positions and lengths count UTF-16 code units.
import { ERROR, VALUE_ERROR, numberText, readNumber } from "../values";
import { dateFromSerial, parseDateText, type CalendarDate } from "../dates";
import type { Scope } from "../scope";
import type { FunctionTable } from "./types";

const pad = (x: number, width: number) => String(x).padStart(width, "0");

function formatText(args: string[], s: Scope): string {
  const value = s.argumentValue(args[0]);
  const format = s.text(args[1]);
  const asNumber = typeof value === "number" ? value : readNumber(value);
  if (asNumber !== null && /[#0]/.test(format)) {
    const dot = format.indexOf(".");
    const decimals = dot < 0 ? 0 : (format.slice(dot + 1).match(/[#0]/g) ?? []).length;
    const percent = format.includes("%");
    const x = percent ? asNumber * 100 : asNumber;
    return x.toFixed(Math.min(decimals, 100)) + (percent ? "%" : "");
  }
  if (/[ymd]/i.test(format)) {
    const date: CalendarDate | null =
      typeof value === "number" ? dateFromSerial(value) : parseDateText(value);
    if (!date) return typeof value === "number" ? numberText(value) : value;
    return format
      .replace(/yyyy/gi, pad(date.year, 4))
      .replace(/mm/gi, pad(date.month, 2))
      .replace(/dd/gi, pad(date.day, 2));
  }
  return typeof value === "number" ? numberText(value) : value;
}

export const TEXT_FUNCTIONS: FunctionTable = {
  CONCAT: (args, s) => args.map((a) => s.text(a)).join(""),
  LEN: (args, s) => numberText(s.text(args[0]).length),
  UPPER: (args, s) => s.text(args[0]).toUpperCase(),
  LOWER: (args, s) => s.text(args[0]).toLowerCase(),
  PROPER: (args, s) => s.text(args[0]).replace(/\b\w/g, (c) => c.toUpperCase()),
  TRIM: (args, s) => s.text(args[0]).replace(/\s+/g, " ").trim(),
  LEFT: (args, s) => {
    const count = Math.trunc(s.literal(args[1], 1));
    return s.text(args[0]).slice(0, count);
  },
  RIGHT: (args, s) => {
    const count = Math.trunc(s.literal(args[1], 1));
    // slice(-0) would be the whole text; a negative count drops from the start.
    return count === 0 ? "" : s.text(args[0]).slice(-count);
  },
  MID: (args, s) => {
    const start = Math.trunc(s.literal(args[1], 1));
    const length = Math.trunc(s.literal(args[2], 1));
    const from = Math.max(0, start - 1);
    const to = Math.max(from, start - 1 + length);
    return s.text(args[0]).slice(from, to);
  },
  SUBSTITUTE: (args, s) => {
    const text = s.text(args[0]);
    const old = s.text(args[1]);
    const replacement = s.text(args[2]);
    return old === "" ? [...text].join(replacement) : text.split(old).join(replacement);
  },
  FIND: (args, s) => {
    const at = s.text(args[1]).indexOf(s.text(args[0]));
    return at < 0 ? VALUE_ERROR : numberText(at + 1);
  },
  SEARCH: (args, s) => {
    const at = s.text(args[1]).toLowerCase().indexOf(s.text(args[0]).toLowerCase());
    return at < 0 ? VALUE_ERROR : numberText(at + 1);
  },
  REPT: (args, s) => s.text(args[0]).repeat(Math.max(0, Math.floor(s.literal(args[1], 1)))),
  TEXT: (args, s) => (args.length < 2 ? ERROR : formatText(args, s)),
};
TEXT_FUNCTIONS.CONCATENATE = TEXT_FUNCTIONS.CONCAT;
