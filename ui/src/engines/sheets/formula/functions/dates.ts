// Date functions over ISO date texts and day serials.
import { buildDate, dateFromSerial, formatDate, formatUtcDateTime, parseDateText, type CalendarDate } from "../dates";
import type { Scope } from "../scope";
import { ERROR, VALUE_ERROR, numberText } from "../values";
import type { FunctionTable } from "./types";

/** A date argument: an ISO date text, or a day serial such as DATEVALUE gives. */
function dateArg(s: Scope, arg: string | undefined): CalendarDate | null {
  if (arg === undefined) return null;
  const v = s.argumentValue(arg);
  return typeof v === "number" ? dateFromSerial(v) : parseDateText(v);
}

function datePart(part: (d: CalendarDate) => number) {
  return (args: string[], s: Scope): string => {
    const date = dateArg(s, args[0]);
    return date ? numberText(part(date)) : VALUE_ERROR;
  };
}

/** Whole calendar months from start to end: a month counts once its day of month is reached. */
function completedMonths(start: CalendarDate, end: CalendarDate): number {
  const months = (end.year - start.year) * 12 + end.month - start.month;
  return end.day < start.day ? months - 1 : months;
}

export const DATE_FUNCTIONS: FunctionTable = {
  NOW: (_args, s) => {
    s.volatile();
    return formatUtcDateTime(new Date());
  },
  TODAY: (_args, s) => {
    s.volatile();
    return formatUtcDateTime(new Date()).slice(0, 10);
  },
  DATE: (args, s) => {
    const xs = s.collectNumbers(args);
    if (xs.length < 3) return ERROR;
    const date = buildDate(xs[0], xs[1], xs[2]);
    return date ? formatDate(date) : ERROR;
  },
  DATEVALUE: (args, s) => {
    const date = parseDateText(s.text(args[0]));
    return date ? numberText(Math.floor(date.serial)) : VALUE_ERROR;
  },
  YEAR: datePart((d) => d.year),
  MONTH: datePart((d) => d.month),
  DAY: datePart((d) => d.day),
  DATEDIF: (args, s) => {
    if (args.length < 3) return ERROR;
    const start = dateArg(s, args[0]);
    const end = dateArg(s, args[1]);
    if (!start || !end) return VALUE_ERROR;
    switch (s.text(args[2]).toUpperCase()) {
      case "D":
        return numberText(Math.floor(end.serial) - Math.floor(start.serial));
      case "M":
        return numberText(completedMonths(start, end));
      case "Y":
        return numberText(Math.trunc(completedMonths(start, end) / 12));
      default:
        return VALUE_ERROR;
    }
  },
};
