// The typed values expressions compute with. Cells hold texts; inside an
// expression a text is read as what a spreadsheet user means by it: a
// number, a truth value, a calendar date, an empty cell or plain text.
import { formatDate, parseDateText, dateFromSerial } from "./dates";
import { isTruthy, numberText, readNumber } from "./values";

/** A calendar date (or date-time) as its day serial; shown as an ISO text. */
export class DateOperand {
  constructor(readonly serial: number) {}
}

/** The value of an empty cell: 0 beside numbers, the empty text beside texts. */
export const EMPTY: unique symbol = Symbol("empty");

export type Operand = number | boolean | string | DateOperand | typeof EMPTY;

const ISO_START = /^\s*\d{4}-\d\d-\d\d/;

/** The serial of a text that is an ISO date or date-time, else null. */
export function dateSerialOf(text: string): number | null {
  if (!ISO_START.test(text)) return null;
  return parseDateText(text)?.serial ?? null;
}

/** A value text as an operand. */
export function operandOf(value: string): Operand {
  if (value === "") return EMPTY;
  const n = readNumber(value);
  if (n !== null) return n;
  const lower = value.length <= 6 ? value.trim().toLowerCase() : "";
  if (lower === "true") return true;
  if (lower === "false") return false;
  const serial = dateSerialOf(value);
  return serial === null ? value : new DateOperand(serial);
}

/** The number an operand stands for in arithmetic; texts that are no number or date count as 0. */
export function numberOf(v: Operand): number {
  if (typeof v === "number") return v;
  if (typeof v === "boolean") return v ? 1 : 0;
  if (v === EMPTY) return 0;
  if (v instanceof DateOperand) return v.serial;
  return readNumber(v) ?? dateSerialOf(v) ?? 0;
}

/** An ISO text for a serial: the date alone when it has no time of day. */
export function serialText(serial: number): string {
  const date = dateFromSerial(serial);
  if (!date) return numberText(serial);
  const day = formatDate(date);
  const seconds = Math.round((serial - Math.floor(serial)) * 86_400);
  if (seconds === 0 || seconds === 86_400) return day;
  const pad = (x: number) => String(x).padStart(2, "0");
  return `${day} ${pad(Math.floor(seconds / 3600))}:${pad(Math.floor(seconds / 60) % 60)}:${pad(seconds % 60)}`;
}

/** The text an operand is joined as by "&" and shown as. */
export function textOf(v: Operand): string {
  if (typeof v === "string") return v;
  if (typeof v === "number") return numberText(v);
  if (typeof v === "boolean") return v ? "true" : "false";
  if (v === EMPTY) return "";
  return serialText(v.serial);
}

export function truthOf(v: Operand): boolean {
  if (typeof v === "boolean") return v;
  if (typeof v === "string") {
    const n = readNumber(v);
    return n === null ? isTruthy(v) : n !== 0;
  }
  const n = numberOf(v);
  return n !== 0 && !Number.isNaN(n);
}

const collator = new Intl.Collator("en", { sensitivity: "accent" });

/** Texts compared as spreadsheets do: by collation, letter case ignored. */
export function compareTexts(a: string, b: string): number {
  return a === b ? 0 : collator.compare(a, b);
}

/**
 * Spreadsheet ordering: numbers (truth values and dates among them) before
 * texts; texts by collation ignoring case; an empty cell is 0 beside a
 * number and the empty text beside a text. NaN when unordered.
 */
export function compareOperands(a: Operand, b: Operand): number {
  if (a === EMPTY && b === EMPTY) return 0;
  if (a === EMPTY) a = typeof b === "string" ? "" : 0;
  if (b === EMPTY) b = typeof a === "string" ? "" : 0;
  const aText = typeof a === "string";
  const bText = typeof b === "string";
  if (aText && bText) return compareTexts(a as string, b as string);
  if (aText) return 1;
  if (bText) return -1;
  const x = numberOf(a);
  const y = numberOf(b);
  if (Number.isNaN(x) || Number.isNaN(y)) return NaN;
  return x < y ? -1 : x > y ? 1 : 0;
}

/** Whether two operands are of the same kind, for the strict "===" and "!==". */
export function sameKind(a: Operand, b: Operand): boolean {
  // Empty cells and dates are numbers here, as references always were.
  const kind = (v: Operand) => (v === EMPTY || v instanceof DateOperand ? "number" : typeof v);
  return kind(a) === kind(b);
}
