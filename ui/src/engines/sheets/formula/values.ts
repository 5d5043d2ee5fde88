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

const DECIMAL = /^[+-]?(?:\d+(?:\.\d+)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** The number a value reads as (decimal notation after trimming), or null. */
export function readNumber(value: string): number | null {
  // Most values are plain integers and decimals, read without the pattern: -?digits(.digits)? or -?.digits.
  const n = value.length;
  let i = n > 0 && value.charCodeAt(0) === 45 ? 1 : 0;
  let whole = 0;
  while (i < n && value.charCodeAt(i) >= 48 && value.charCodeAt(i) <= 57) {
    whole++;
    i++;
  }
  let fraction = -1;
  if (i < n && value.charCodeAt(i) === 46) {
    fraction = 0;
    i++;
    while (i < n && value.charCodeAt(i) >= 48 && value.charCodeAt(i) <= 57) {
      fraction++;
      i++;
    }
  }
  if (i === n && (fraction === -1 ? whole > 0 : fraction > 0)) return Number(value);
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

/**
 * A text that is one quoted literal, in double or single quotes, → the text
 * inside (a doubled quote inside stands for one); anything else → null.
 */
export function unquote(text: string): string | null {
  const q = text[0];
  if (text.length < 2 || (q !== '"' && q !== "'") || text[text.length - 1] !== q) return null;
  const inner = text.slice(1, -1);
  if (!inner.includes(q)) return inner;
  let out = "";
  for (let i = 0; i < inner.length; i++) {
    if (inner[i] !== q) {
      out += inner[i];
      continue;
    }
    // A lone quote inside ends the literal early, so the text is no single literal.
    if (inner[i + 1] !== q) return null;
    out += q;
    i++;
  }
  return out;
}

/** x as shown with 15 significant digits, which wipes out binary noise such as 0.1+0.2's. */
export function approx(x: number): number {
  return Number.isFinite(x) && x !== 0 ? Number(x.toPrecision(15)) : x;
}

/** x × 10^digits computed on the decimal text, so no binary scaling error creeps in. */
function shiftDecimal(x: number, digits: number): number {
  const [mantissa, exponent] = String(x).split("e");
  return Number(`${mantissa}e${Number(exponent ?? 0) + digits}`);
}

export type RoundingMode = "half" | "up" | "down";

/**
 * Rounds to `digits` decimals (negative digits round to tens, hundreds …)
 * judged on the decimal value the user sees: "half" rounds halves away from
 * zero (1.005 → 1.01), "up" away from zero, "down" toward zero.
 */
export function roundDecimal(x: number, digits: number, mode: RoundingMode = "half"): number {
  if (!Number.isFinite(x) || x === 0) return x;
  const magnitude = Math.abs(approx(x));
  const shifted = shiftDecimal(magnitude, digits);
  if (!Number.isFinite(shifted)) return x;
  const whole = Math.floor(shifted);
  let rounded: number;
  if (mode === "down") rounded = whole;
  else if (mode === "up") rounded = shifted > whole ? whole + 1 : whole;
  else rounded = shifted - whole >= 0.5 ? whole + 1 : whole;
  const back = shiftDecimal(rounded, -digits);
  return x < 0 ? -back : back;
}
