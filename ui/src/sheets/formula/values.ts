// Values are texts throughout the engine; numbers travel as number text.

export const ERROR = "#ERROR";
export const NOT_AVAILABLE = "#N/A";
export const REF_MISSING_SHEET = "#REF!";
export const REF_OUT_OF_RANGE = "#REF";
export const VALUE_ERROR = "#VALUE";
export const CIRCULAR = "#CIRCULAR";

export function unknownName(name: string): string {
  return `#UNKNOWN(${name.toUpperCase()})`;
}

/** Thrown anywhere inside a cell's evaluation; the cell then shows "#ERROR". */
export class FormulaError extends Error {}

const DECIMAL = /^[+-]?(?:\d+(?:\.\d+)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** The number a value reads as (decimal notation after trimming), or null. */
export function readNumber(value: string): number | null {
  const t = value.trim();
  if (t === "" || !DECIMAL.test(t)) return null;
  return Number(t);
}

export function isNumeric(value: string): boolean {
  return readNumber(value) !== null;
}

/** JavaScript's Number#toString, which already writes -0 as "0". */
export function numberText(n: number): string {
  return String(n);
}

/** False only for "0", "" and "false" in any case. */
export function isTruthy(value: string): boolean {
  return !(value === "0" || value === "" || value.toLowerCase() === "false");
}

export function truthText(b: boolean): string {
  return b ? "true" : "false";
}

/** Rounds halves toward positive infinity; used where results are shown to a fixed precision. */
export function roundHalfUp(x: number, decimals: number): number {
  const scale = 10 ** decimals;
  const scaled = x * scale;
  // Past 2^53 the double has no digits left at that precision.
  if (!Number.isFinite(scaled) || Math.abs(scaled) >= 2 ** 53) return x;
  return Math.round(scaled) / scale;
}

/** Trimmed text wrapped in one pair of double or single quotes → the inside, else null. */
export function unquote(text: string): string | null {
  if (text.length >= 2) {
    const q = text[0];
    if ((q === '"' || q === "'") && text[text.length - 1] === q) return text.slice(1, -1);
  }
  return null;
}
