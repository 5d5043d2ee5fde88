// Quote- and parenthesis-aware scanning of formula text.
//
// A quote only opens a quoted text where an operand can begin (at the
// start, after "(", "," or an operator such as "=" or "&"), and only when it
// is closed again, so an apostrophe inside a word ("don't") stays a letter.

const OPERAND_START = new Set(["(", ",", "=", "<", ">", "&", "+", "-", "*", "/", "%", "!", "|", "^"]);

function opensQuote(text: string, i: number): boolean {
  const ch = text[i];
  if (ch !== '"' && ch !== "'") return false;
  let j = i - 1;
  while (j >= 0 && (text[j] === " " || text[j] === "\t")) j--;
  return j < 0 || OPERAND_START.has(text[j]);
}

/** Index just past the closing quote of a quoted text starting at i, or -1. */
export function quotedEnd(text: string, i: number): number {
  if (!opensQuote(text, i)) return -1;
  const close = text.indexOf(text[i], i + 1);
  return close < 0 ? -1 : close + 1;
}

/** Index of the parenthesis closing the one at `open`, or -1 when unbalanced. */
export function matchingParen(text: string, open: number): number {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    const skip = quotedEnd(text, i);
    if (skip >= 0) {
      i = skip - 1;
      continue;
    }
    const ch = text[i];
    if (ch === "(") depth++;
    else if (ch === ")") {
      depth--;
      if (depth === 0) return i;
      if (depth < 0) return -1;
    }
  }
  return -1;
}

/**
 * Cuts an argument text at every comma outside parentheses and quoted texts;
 * pieces are trimmed and a last empty piece is dropped (so "" gives no arguments).
 */
export function splitArguments(text: string): string[] {
  const pieces: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const skip = quotedEnd(text, i);
    if (skip >= 0) {
      i = skip - 1;
      continue;
    }
    const ch = text[i];
    if (ch === "(") depth++;
    else if (ch === ")") depth--;
    else if (ch === "," && depth === 0) {
      pieces.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  pieces.push(text.slice(start).trim());
  if (pieces[pieces.length - 1] === "") pieces.pop();
  return pieces;
}

/** True when `needle` occurs in text outside quoted texts. */
export function containsOutsideQuotes(text: string, needle: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const skip = quotedEnd(text, i);
    if (skip >= 0) {
      i = skip - 1;
      continue;
    }
    if (text.startsWith(needle, i)) return true;
  }
  return false;
}

/** Whether a reference text is already a cell key of its own sheet ("B12": no sheet, no "$", upper case). */
export function isPlainKey(ref: string): boolean {
  const n = ref.length;
  let i = 0;
  while (i < n) {
    const c = ref.charCodeAt(i);
    if (c < 65 || c > 90) break;
    i++;
  }
  if (i === 0 || i === n) return false;
  for (; i < n; i++) {
    const c = ref.charCodeAt(i);
    if (c < 48 || c > 57) return false;
  }
  return true;
}
