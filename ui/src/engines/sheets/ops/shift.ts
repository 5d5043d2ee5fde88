// Rewrites the references in formula texts: when rows or columns are
// inserted or deleted, so formulas keep pointing at the cells they meant,
// and when a formula is copied elsewhere (the fill handle), so its
// relative references keep their distance. A reference into a deleted row
// or column, or moved off the sheet, becomes "#REF!"; a range loses the
// deleted line and only becomes "#REF!" when nothing of it is left.
import { colToLetter, parseCellKeyMarked, type MarkedCellRef } from "../address";
import { quotedEnd } from "../formula/scan";

export type Axis = "row" | "col";

export interface LineChange {
  axis: Axis;
  kind: "insert" | "delete";
  index: number;
}

const DELETED = "#REF!";
const CELL = /\$?[A-Za-z]+\$?\d+/y;
const SHEET_WORDS = /[A-Za-z0-9_]+(?: +[A-Za-z0-9_]+)*!/y;

function writeCell(ref: MarkedCellRef): string {
  return `${ref.colAbsolute ? "$" : ""}${colToLetter(ref.col)}${ref.rowAbsolute ? "$" : ""}${ref.row + 1}`;
}

function at(ref: MarkedCellRef, axis: Axis): number {
  return axis === "row" ? ref.row : ref.col;
}

function moved(ref: MarkedCellRef, axis: Axis, value: number): MarkedCellRef {
  return axis === "row" ? { ...ref, row: value } : { ...ref, col: value };
}

/** Where a line index goes after the change; null when it is the deleted line. */
export function shiftIndex(value: number, change: LineChange): number | null {
  if (change.kind === "insert") return value >= change.index ? value + 1 : value;
  if (value === change.index) return null;
  return value > change.index ? value - 1 : value;
}

function shiftSingle(ref: MarkedCellRef, change: LineChange): MarkedCellRef | null {
  const v = shiftIndex(at(ref, change.axis), change);
  return v === null ? null : moved(ref, change.axis, v);
}

function shiftRange(a: MarkedCellRef, b: MarkedCellRef, change: LineChange): [MarkedCellRef, MarkedCellRef] | null {
  const va = at(a, change.axis);
  const vb = at(b, change.axis);
  const lo = Math.min(va, vb);
  const hi = Math.max(va, vb);
  let newLo: number;
  let newHi: number;
  if (change.kind === "insert") {
    newLo = lo >= change.index ? lo + 1 : lo;
    newHi = hi >= change.index ? hi + 1 : hi;
  } else {
    newLo = lo > change.index ? lo - 1 : lo;
    newHi = hi >= change.index ? hi - 1 : hi;
    if (newHi < newLo) return null;
  }
  return va <= vb
    ? [moved(a, change.axis, newLo), moved(b, change.axis, newHi)]
    : [moved(a, change.axis, newHi), moved(b, change.axis, newLo)];
}

/** Rewrites one reference or range text (no sheet prefix); null when it was deleted. */
export function shiftReferenceText(text: string, change: LineChange): string | null {
  const parts = text.split(":");
  if (parts.length === 1) {
    const ref = parseCellKeyMarked(text.trim());
    if (!ref) return text;
    const s = shiftSingle(ref, change);
    return s ? writeCell(s) : null;
  }
  if (parts.length !== 2) return text;
  const a = parseCellKeyMarked(parts[0].trim());
  const b = parseCellKeyMarked(parts[1].trim());
  if (!a || !b) return text;
  const r = shiftRange(a, b, change);
  return r ? `${writeCell(r[0])}:${writeCell(r[1])}` : null;
}

function isWordChar(ch: string | undefined): boolean {
  return ch !== undefined && /[A-Za-z0-9_.$]/.test(ch);
}

/** The run of word characters (and "$") starting at i, or the one character there. */
function wordAt(text: string, i: number): string {
  const word = /[A-Za-z0-9_$]+/y;
  word.lastIndex = i;
  return word.exec(text)?.[0] ?? text[i];
}

// The sheet's last column and row, as office suites have them (XFD, 1,048,576).
const LAST_COL = 16383;
const LAST_ROW = 1048575;

function offsetSingle(ref: MarkedCellRef, dCol: number, dRow: number): MarkedCellRef | null {
  const col = ref.colAbsolute ? ref.col : ref.col + dCol;
  const row = ref.rowAbsolute ? ref.row : ref.row + dRow;
  if (col < 0 || row < 0 || col > LAST_COL || row > LAST_ROW) return null;
  return { ...ref, col, row };
}

/** One reference or range text moved by a distance; "$" parts stay. Null when a corner leaves the sheet. */
export function offsetReferenceText(text: string, dCol: number, dRow: number): string | null {
  const parts = text.split(":");
  const refs = parts.map((p) => parseCellKeyMarked(p.trim()));
  if (parts.length > 2 || refs.some((r) => r === null)) return text;
  const out: string[] = [];
  for (const r of refs) {
    const moved = offsetSingle(r!, dCol, dRow);
    if (!moved) return null;
    out.push(writeCell(moved));
  }
  return out.join(":");
}

/**
 * A formula as it reads when copied `dCol` columns and `dRow` rows away:
 * every reference without "$" moves by that distance, whatever sheet it
 * names. Quoted texts are left alone.
 */
export function moveFormula(formula: string, dCol: number, dRow: number): string {
  if (dCol === 0 && dRow === 0) return formula;
  return rewriteReferences(formula, (reference) => offsetReferenceText(reference, dCol, dRow));
}

/**
 * Rewrites the references of a formula text that point into the changed
 * sheet. `targets(sheet)` tells whether a reference with that sheet prefix
 * (null: no prefix) points into it. Quoted texts are left alone.
 */
export function shiftFormula(formula: string, change: LineChange, targets: (sheet: string | null) => boolean): string {
  return rewriteReferences(formula, (reference, sheet) => (targets(sheet) ? shiftReferenceText(reference, change) : reference));
}

/**
 * Every reference of a formula text, with its sheet prefix (null: none),
 * handed to `rewrite`, whose answer takes its place ("#REF!" for null).
 * The prefix is kept as written; quoted texts and function names are not
 * references.
 */
function rewriteReferences(formula: string, rewrite: (reference: string, sheet: string | null) => string | null): string {
  // The body is scanned on its own, so a quote right after "=" opens a sheet name or a text.
  const lead = /^\s*=\s*/.exec(formula)?.[0] ?? "";
  let out = lead;
  let i = 0;
  const text = formula.slice(lead.length);
  while (i < text.length) {
    let sheet: string | null = null;
    const start = i;
    let cellAt = -1;
    const quoteEnd = quotedEnd(text, i);
    if (quoteEnd >= 0) {
      if (text[quoteEnd] !== "!") {
        out += text.slice(i, quoteEnd);
        i = quoteEnd;
        continue;
      }
      sheet = text.slice(i + 1, quoteEnd - 1);
      cellAt = quoteEnd + 1;
    } else if (/[A-Za-z0-9_$]/.test(text[i]) && !isWordChar(text[i - 1])) {
      SHEET_WORDS.lastIndex = i;
      const prefix = SHEET_WORDS.exec(text);
      if (prefix && text[i + prefix[0].length] !== "=") {
        sheet = prefix[0].slice(0, -1);
        cellAt = i + prefix[0].length;
      } else if (/[A-Za-z$]/.test(text[i])) {
        cellAt = i;
      }
    }
    if (cellAt < 0) {
      out += text[i];
      i++;
      continue;
    }
    CELL.lastIndex = cellAt;
    const first = CELL.exec(text);
    if (!first) {
      // A word that is no reference: copy it whole so its tail is not read as one.
      const w = wordAt(text, i);
      out += w;
      i += w.length;
      continue;
    }
    let end = cellAt + first[0].length;
    if (text[end] === ":") {
      CELL.lastIndex = end + 1;
      const second = CELL.exec(text);
      if (second && !/[A-Za-z0-9_(]/.test(text[end + 1 + second[0].length] ?? "")) end += 1 + second[0].length;
    }
    if (/[A-Za-z0-9_(]/.test(text[end] ?? "")) {
      // Part of a longer word or a function name such as LOG10(.
      const w = wordAt(text, i);
      out += w;
      i += w.length;
      continue;
    }
    const rewritten = rewrite(text.slice(cellAt, end), sheet);
    out += rewritten === null ? DELETED : text.slice(start, cellAt) + rewritten;
    i = end;
  }
  return out;
}
