// Text functions. Positions and lengths count UTF-16 code units.
import { dateFromSerial, parseDateText, type CalendarDate } from "../dates";
import { dateSerialOf } from "../operand";
import type { Scope } from "../scope";
import { ERROR, VALUE_ERROR, numberText, readNumber } from "../values";
import { formatDateCode, formatNumber, isNumberFormat } from "./text-format";
import type { FunctionTable } from "./types";

function formatText(args: string[], s: Scope): string {
  const value = s.argumentValue(args[0]);
  const format = s.text(args[1]);
  const asNumber = typeof value === "number" ? value : (readNumber(value) ?? dateSerialOf(value));
  if (asNumber !== null && isNumberFormat(format)) return formatNumber(asNumber, format);
  if (/[ymd]/i.test(format)) {
    const date: CalendarDate | null = typeof value === "number" ? dateFromSerial(value) : parseDateText(value);
    if (!date) return typeof value === "number" ? numberText(value) : value;
    return formatDateCode(date, format);
  }
  return typeof value === "number" ? numberText(value) : value;
}

/** Upper-cases the first letter after anything that is not a letter, lower-cases the rest. */
function proper(text: string): string {
  let out = "";
  let afterLetter = false;
  for (const ch of text) {
    const letter = ch.toLowerCase() !== ch.toUpperCase();
    out += letter ? (afterLetter ? ch.toLowerCase() : ch.toUpperCase()) : ch;
    afterLetter = letter;
  }
  return out;
}

/** A search text with "?" (one character) and "*" (any run) as a pattern; "~" takes the next character as it is. */
function searchPattern(needle: string): RegExp {
  let source = "";
  for (let i = 0; i < needle.length; i++) {
    const ch = needle[i];
    if (ch === "~" && i + 1 < needle.length) source += needle[++i].replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
    else if (ch === "*") source += "[\\s\\S]*?";
    else if (ch === "?") source += "[\\s\\S]";
    else source += ch.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
  }
  return new RegExp(source, "i");
}

/** FIND and SEARCH: one-based position from the start argument (default 1); none → "#VALUE". */
function locate(args: string[], s: Scope, wildcards: boolean): string {
  const needle = s.text(args[0]);
  const haystack = s.text(args[1]);
  const start = Math.trunc(s.number(args[2], 1));
  if (start < 1 || start > haystack.length + 1) return VALUE_ERROR;
  let at: number;
  if (!wildcards) {
    at = haystack.indexOf(needle, start - 1);
  } else {
    const m = searchPattern(needle).exec(haystack.slice(start - 1));
    at = m ? m.index + start - 1 : -1;
  }
  return at < 0 ? VALUE_ERROR : numberText(at + 1);
}

function substitute(args: string[], s: Scope): string {
  const text = s.text(args[0]);
  const old = s.text(args[1]);
  const replacement = s.text(args[2]);
  if (args.length < 4) return old === "" ? [...text].join(replacement) : text.split(old).join(replacement);
  // With an occurrence only that one is replaced.
  const nth = Math.trunc(s.number(args[3], NaN));
  if (!(nth >= 1)) return VALUE_ERROR;
  if (old === "") return text;
  let at = -1;
  for (let k = 0; k < nth; k++) {
    at = text.indexOf(old, at + 1);
    if (at < 0) return text;
  }
  return text.slice(0, at) + replacement + text.slice(at + old.length);
}

export const TEXT_FUNCTIONS: FunctionTable = {
  CONCAT: (args, s) => args.map((a) => s.text(a)).join(""),
  LEN: (args, s) => numberText(s.text(args[0]).length),
  UPPER: (args, s) => s.text(args[0]).toUpperCase(),
  LOWER: (args, s) => s.text(args[0]).toLowerCase(),
  PROPER: (args, s) => proper(s.text(args[0])),
  TRIM: (args, s) => s.text(args[0]).replace(/\s+/g, " ").trim(),
  LEFT: (args, s) => {
    const count = Math.trunc(s.number(args[1], 1));
    return s.text(args[0]).slice(0, count);
  },
  RIGHT: (args, s) => {
    const count = Math.trunc(s.number(args[1], 1));
    // slice(-0) would be the whole text; a negative count drops from the start.
    return count === 0 ? "" : s.text(args[0]).slice(-count);
  },
  MID: (args, s) => {
    const start = Math.trunc(s.number(args[1], 1));
    const length = Math.trunc(s.number(args[2], 1));
    const from = Math.max(0, start - 1);
    const to = Math.max(from, start - 1 + length);
    return s.text(args[0]).slice(from, to);
  },
  SUBSTITUTE: substitute,
  FIND: (args, s) => locate(args, s, false),
  SEARCH: (args, s) => locate(args, s, true),
  REPT: (args, s) => {
    const text = s.text(args[0]);
    const count = Math.max(0, Math.floor(s.number(args[1], 1)));
    // A cell holds at most 32,767 characters in spreadsheets; a count from a cell must not exhaust memory.
    return text.length * count > 32_767 ? VALUE_ERROR : text.repeat(count);
  },
  TEXT: (args, s) => (args.length < 2 ? ERROR : formatText(args, s)),
};
TEXT_FUNCTIONS.CONCATENATE = TEXT_FUNCTIONS.CONCAT;
