// What a typed cell text is stored as: a number when it reads as one,
// otherwise the text itself (so "12a" and "" stay texts).
import { readNumber } from "../sheets";
import type { ChartCell } from "./chartConfig";

export function cellValueOf(text: string): ChartCell {
  const n = readNumber(text);
  // "1e999" reads as Infinity, which a stored definition cannot hold: it stays text.
  return n !== null && Number.isFinite(n) ? n : text;
}

/** A number, or a text that reads as one: shown right-aligned in the table. */
export function isNumericCell(value: unknown): boolean {
  if (typeof value === "number") return Number.isFinite(value);
  return typeof value === "string" && readNumber(value) !== null;
}

/** A cell as its field shows it; anything that is not a number or a text shows as empty. */
export function cellText(value: unknown): string {
  if (typeof value === "number") return String(value);
  return typeof value === "string" ? value : "";
}
