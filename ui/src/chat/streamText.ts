// The text of a streaming answer as the chat shows it, and the cut of a
// roll-back.

// Joins words that a model split over a line break, collapses runs of
// spaces and tabs, and drops white space at the start. Applied to the whole
// raw text each time it grows.
export function normalizeStreamText(raw: string): string {
  return raw.replace(/([a-z])\n([a-z])/g, "$1$2").replace(/[ \t]+/g, " ").replace(/^\s+/, "");
}

// The first `keep` characters counted in code points, so a roll-back never
// splits a character outside the Basic Multilingual Plane.
export function firstCodePoints(text: string, keep: number): string {
  if (keep <= 0) return "";
  let units = 0;
  for (let n = 0; n < keep && units < text.length; n++) {
    const code = text.charCodeAt(units);
    const pair = code >= 0xd800 && code <= 0xdbff && units + 1 < text.length;
    const low = pair ? text.charCodeAt(units + 1) : 0;
    units += pair && low >= 0xdc00 && low <= 0xdfff ? 2 : 1;
  }
  return text.slice(0, units);
}

// `keep_chars` as the store reads it: a number, 0 otherwise, never below 0.
export function keepCount(value: unknown): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
}
