// Date functions over ISO date texts and day serials.
import { buildDate, formatDate, formatUtcDateTime, parseDateText } from "../dates";
import { ERROR, VALUE_ERROR, numberText } from "../values";
import type { FunctionTable } from "./types";

export const DATE_FUNCTIONS: FunctionTable = {
  NOW: () => formatUtcDateTime(new Date()),
  TODAY: () => formatUtcDateTime(new Date()).slice(0, 10),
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
  YEAR: (args, s) => {
    const date = parseDateText(s.text(args[0]));
    return date ? numberText(date.year) : VALUE_ERROR;
  },
  MONTH: (args, s) => {
    const date = parseDateText(s.text(args[0]));
    return date ? numberText(date.month) : VALUE_ERROR;
  },
  DAY: (args, s) => {
    const date = parseDateText(s.text(args[0]));
    return date ? numberText(date.day) : VALUE_ERROR;
  },
  DATEDIF: (args, s) => {
    if (args.length < 3) return ERROR;
    const start = parseDateText(s.text(args[0]));
    const end = parseDateText(s.text(args[1]));
    if (!start || !end) return VALUE_ERROR;
    switch (s.text(args[2]).toUpperCase()) {
      case "D":
        return numberText(Math.floor(end.serial - start.serial));
      case "M":
        return numberText((end.year - start.year) * 12 + end.month - start.month);
      case "Y":
        return numberText(end.year - start.year);
      default:
        return VALUE_ERROR;
    }
  },
};
