// Right-to-left text in the PDF. The PDF writer lays every piece of text
// out left to right, but shapes and reverses the letters of a piece written
// in a right-to-left script itself. So a line's pieces are put in visual
// order here: split where the embedding level changes, and the pieces of
// each right-to-left stretch reversed (the Unicode algorithm's rule L2 over
// pieces instead of characters).
import type { Bidi } from "bidi-js";

export interface Piece {
  text: string;
  [key: string]: unknown;
}

export const RTL_CHARS = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}]/u;

const MIRRORED: Record<string, string> = { "(": ")", ")": "(", "[": "]", "]": "[", "{": "}", "}": "{", "<": ">", ">": "<", "«": "»", "»": "«" };

export interface Ordered<P extends Piece> {
  /** Pieces in the order they are drawn, left to right; `level` odd for right-to-left ones. */
  pieces: Array<P & { level: number }>;
  /** The text reads right to left as a whole (its first strong character is). */
  rtl: boolean;
}

/** Pieces in visual order; text without right-to-left characters comes back as it was. */
export function visualOrder<P extends Piece>(pieces: readonly P[], bidi: Bidi, direction: "auto" | "rtl" = "auto"): Ordered<P> {
  const text = pieces.map((p) => p.text).join("");
  if (direction === "auto" && !RTL_CHARS.test(text)) return { pieces: pieces.map((p) => ({ ...p, level: 0 })), rtl: false };
  const { levels, paragraphs } = bidi.getEmbeddingLevels(text, direction);
  const rtl = (paragraphs[0]?.level ?? 0) % 2 === 1;

  // Atoms: the longest stretches of one piece, one level and no line break.
  const atoms: Array<P & { level: number }> = [];
  let at = 0;
  for (const piece of pieces) {
    let start = 0;
    for (let i = 1; i <= piece.text.length; i++) {
      const end = i === piece.text.length;
      const here = at + i;
      const cut = end || levels[here] !== levels[here - 1] || piece.text[i] === "\n" || piece.text[i - 1] === "\n";
      if (!cut) continue;
      atoms.push({ ...piece, text: piece.text.slice(start, i), level: piece.text[start] === "\n" ? (rtl ? 1 : 0) : levels[at + start] });
      start = i;
    }
    at += piece.text.length;
  }

  // Reorder within each line, never across a line break.
  const out: Array<P & { level: number }> = [];
  let line: Array<P & { level: number }> = [];
  const flush = () => {
    reverseLevels(line);
    out.push(...line);
    line = [];
  };
  for (const atom of atoms) {
    if (atom.text === "\n") {
      flush();
      out.push(atom);
    } else line.push(atom);
  }
  flush();
  return { pieces: out, rtl };
}

/**
 * A piece of a right-to-left stretch that the writer draws left to right
 * (it holds no right-to-left letters: spaces, punctuation): its characters
 * reversed, brackets facing the other way.
 */
export function drawnRightToLeft(text: string, graphemes: (text: string) => string[]): string {
  return graphemes(text)
    .reverse()
    .map((g) => MIRRORED[g] ?? g)
    .join("");
}

function reverseLevels(line: Array<{ level: number }>): void {
  if (line.length === 0) return;
  const max = Math.max(...line.map((a) => a.level));
  const lowestOdd = Math.min(...line.map((a) => (a.level % 2 === 1 ? a.level : Infinity)));
  if (!Number.isFinite(lowestOdd)) return;
  for (let level = max; level >= lowestOdd; level--) {
    let i = 0;
    while (i < line.length) {
      if (line[i].level < level) {
        i++;
        continue;
      }
      let j = i;
      while (j < line.length && line[j].level >= level) j++;
      const run = line.slice(i, j).reverse();
      line.splice(i, j - i, ...run);
      i = j;
    }
  }
}
