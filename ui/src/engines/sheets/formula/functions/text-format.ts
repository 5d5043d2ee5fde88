// The format codes of TEXT: number codes ("#,##0.00", "000", "0.0%",
// "$#,##0;(#,##0)") and date codes ("mmm d, yyyy", "dddd", "dd/mm/yy hh:mm").
import type { CalendarDate } from "../dates";
import { roundDecimal } from "../values";

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];
const DAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

/** Splits a format at ";" outside quotes into its sections. */
function sections(format: string): string[] {
  const out: string[] = [];
  let start = 0;
  let quoted = false;
  for (let i = 0; i < format.length; i++) {
    const ch = format[i];
    if (ch === '"') quoted = !quoted;
    else if (ch === "\\") i++;
    else if (ch === ";" && !quoted) {
      out.push(format.slice(start, i));
      start = i + 1;
    }
  }
  out.push(format.slice(start));
  return out;
}

/** Literal text of a format piece: quotes and backslash escapes removed. */
function literal(piece: string): string {
  return piece.replace(/\\(.)|"([^"]*)"?/g, (_m, escaped: string | undefined, quoted: string | undefined) => escaped ?? quoted ?? "");
}

const PLACEHOLDER = /[0#?]/;

/** Whether a format is a number format: it has a digit placeholder outside quotes. */
export function isNumberFormat(format: string): boolean {
  return PLACEHOLDER.test(format.replace(/"[^"]*"?|\\./g, ""));
}

function group(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

/** One number section: prefix, digit placeholders, suffix. */
function formatSection(x: number, section: string, withSign: boolean): string {
  const unquoted = section.replace(/"[^"]*"?|\\./g, (m) => "\u0000".repeat(m.length));
  const first = unquoted.search(PLACEHOLDER);
  let last = -1;
  for (let i = unquoted.length - 1; i >= 0; i--) {
    if (/[0#?,.]/.test(unquoted[i])) {
      last = i;
      break;
    }
  }
  const prefix = literal(section.slice(0, first));
  const suffix = literal(section.slice(last + 1));
  const code = unquoted.slice(first, last + 1);
  const percent = /%/.test(unquoted.replace(/\u0000/g, ""));
  let value = percent ? x * 100 : x;
  const dot = code.indexOf(".");
  const intCode = dot < 0 ? code : code.slice(0, dot);
  const fracCode = dot < 0 ? "" : code.slice(dot + 1).replace(/[^0#?]/g, "");
  // Trailing commas scale by thousands, as in "#,##0,".
  const scaleCommas = /,+$/.exec(intCode)?.[0].length ?? 0;
  value /= 1000 ** scaleCommas;
  const required = (fracCode.match(/0/g) ?? []).length;
  const places = fracCode.length;
  const rounded = roundDecimal(Math.abs(value), places);
  let [whole, fraction = ""] = rounded.toFixed(places).split(".");
  while (fraction.length > required && fraction.endsWith("0")) fraction = fraction.slice(0, -1);
  const minWhole = (intCode.match(/0/g) ?? []).length;
  if (whole === "0" && minWhole === 0) whole = "";
  whole = whole.padStart(minWhole, "0");
  if (/[0#?],[0#?]/.test(intCode)) whole = group(whole);
  const digits = whole + (fraction !== "" || (dot >= 0 && required > 0) ? "." + fraction : "");
  const negative = withSign && value < 0 && rounded !== 0;
  return (negative ? "-" : "") + prefix + digits + suffix;
}

/** A number written with a number format code. */
export function formatNumber(x: number, format: string): string {
  const parts = sections(format);
  if (x < 0 && parts.length > 1) return formatSection(-x, parts[1], false);
  if (x === 0 && parts.length > 2) return formatSection(x, parts[2], false);
  return formatSection(x, parts[0], true);
}

const DATE_TOKEN = /"[^"]*"?|\\.|y+|m+|d+|h+|s+|am\/pm|a\/p|[^ymdhsa"\\]+|./gi;

/** A date written with a date format code; "m" next to hours or seconds means minutes. */
export function formatDateCode(date: CalendarDate, format: string): string {
  const tokens = format.match(DATE_TOKEN) ?? [];
  const seconds = Math.round((date.serial - Math.floor(date.serial)) * 86_400) % 86_400;
  const hours = Math.floor(seconds / 3600);
  const twelveHour = tokens.some((t) => /^(am\/pm|a\/p)$/i.test(t));
  const weekday = (((Math.floor(date.serial) - 1) % 7) + 7) % 7; // serial 1 (1899-12-31) was a Sunday
  const pad = (n: number) => String(n).padStart(2, "0");
  const isMinutes = (i: number) => {
    const before = tokens.slice(0, i).reverse().find((t) => /^[a-z]/i.test(t));
    const after = tokens.slice(i + 1).find((t) => /^[a-z]/i.test(t));
    return (before !== undefined && /^h/i.test(before)) || (after !== undefined && /^s/i.test(after));
  };
  return tokens
    .map((t, i) => {
      const lower = t.toLowerCase();
      const c = lower[0];
      if (t.startsWith('"') || t.startsWith("\\")) return literal(t);
      if (c === "y") return lower.length <= 2 ? pad(date.year % 100) : String(date.year).padStart(4, "0");
      if (c === "m" && lower.length <= 2 && isMinutes(i)) return lower.length === 2 ? pad(Math.floor(seconds / 60) % 60) : String(Math.floor(seconds / 60) % 60);
      if (c === "m") {
        if (lower.length === 1) return String(date.month);
        if (lower.length === 2) return pad(date.month);
        if (lower.length === 3) return MONTHS[date.month - 1].slice(0, 3);
        return MONTHS[date.month - 1];
      }
      if (c === "d") {
        if (lower.length === 1) return String(date.day);
        if (lower.length === 2) return pad(date.day);
        if (lower.length === 3) return DAYS[weekday].slice(0, 3);
        return DAYS[weekday];
      }
      if (c === "h") {
        const h = twelveHour ? ((hours + 11) % 12) + 1 : hours;
        return lower.length === 1 ? String(h) : pad(h);
      }
      if (c === "s") return lower.length === 1 ? String(seconds % 60) : pad(seconds % 60);
      if (lower === "am/pm") return hours < 12 ? "AM" : "PM";
      if (lower === "a/p") return hours < 12 ? "A" : "P";
      return t;
    })
    .join("");
}
