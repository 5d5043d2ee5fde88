// The text of a streaming answer as the chat shows it, and the cut of a
// roll-back.

const FENCE = "```";

// Joins words that a model split over a line break, collapses runs of
// spaces and tabs, and drops white space at the start. Applied to the whole
// raw text each time it grows. Fenced code (from a fence to its closing
// fence, or to the end while it streams) is left as written: its line
// breaks and indentation are the code.
export function normalizeStreamText(raw: string): string {
  return normalizePart(raw, false, true).text;
}

// `text` normalised as the part of a longer text that starts inside a code
// block or not, and at the start of the whole text or not; with whether it
// ends inside a code block. Every "```" opens or closes a block in turn, as
// the chat's Markdown reads them.
function normalizePart(text: string, inCode: boolean, atStart: boolean): { text: string; inCode: boolean } {
  let out = "";
  let pos = 0;
  let code = inCode;
  let first = atStart;
  for (;;) {
    if (code) {
      const close = text.indexOf(FENCE, pos);
      const end = close === -1 ? text.length : close + FENCE.length;
      out += text.slice(pos, end);
      if (close === -1) return { text: out, inCode: true };
      pos = end;
      code = false;
    } else {
      const open = text.indexOf(FENCE, pos);
      const tidy = joinAndCollapse(text.slice(pos, open === -1 ? text.length : open));
      // White space alone at the start stays "the start" for what follows.
      const shown = first ? tidy.replace(/^\s+/, "") : tidy;
      if (shown !== "") first = false;
      out += shown;
      if (open === -1) return { text: out, inCode: false };
      out += FENCE;
      first = false;
      pos = open + FENCE.length;
      code = true;
    }
  }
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

// A tab's raw streamed text with its normalised form kept up to date as
// deltas arrive. The rules only look at letters, spaces, tabs, line breaks
// and fences, so the text up to the last other character is final: each
// delta costs only what follows it. The result equals
// normalizeStreamText(raw).
export class StreamText {
  private done = 0;
  private doneText = "";
  private doneInCode = false;
  constructor(public raw = "") {}

  append(text: string): string {
    this.raw += text;
    let cut = this.raw.length;
    while (cut > this.done && !isSettled(this.raw.charCodeAt(cut - 1))) cut--;
    if (cut > this.done) {
      const piece = normalizePart(this.raw.slice(this.done, cut), this.doneInCode, this.done === 0);
      this.doneText += piece.text;
      this.doneInCode = piece.inCode;
      this.done = cut;
    }
    return this.doneText + normalizePart(this.raw.slice(this.done), this.doneInCode, this.done === 0).text;
  }

  // Keeps the first `keep` code points; the next delta normalises afresh.
  cut(keep: number): string {
    this.raw = firstCodePoints(this.raw, keep);
    this.done = 0;
    this.doneText = "";
    this.doneInCode = false;
    return this.raw;
  }
}

// Neither a lower-case ASCII letter, white space nor a backtick (which may
// be the start of a fence): no rule reaches across it.
function isSettled(code: number): boolean {
  if (code === 0x60) return false;
  if (code >= 0x61 && code <= 0x7a) return false;
  if (code < 0x80) return !(code === 0x20 || (code >= 0x09 && code <= 0x0d));
  return !/\s/.test(String.fromCharCode(code));
}

function joinAndCollapse(text: string): string {
  return text.replace(/([a-z])\n([a-z])/g, "$1$2").replace(/[ \t]+/g, " ");
}
