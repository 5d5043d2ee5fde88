// Every script of a document drawn in the PDF: each piece of text is split
// where its characters need another font than the one it is set in (the
// writer's Roboto, or Courier for code), and right-to-left text is put in
// visual order. Works on the writer's document definition, after it is
// built and before it is drawn.
import type { Bidi } from "bidi-js";

import { drawnRightToLeft, type Ordered, type Piece, RTL_CHARS, visualOrder } from "./bidiOrder";
import { type FallbackFonts, type LoadedFace, wantsEmoji } from "./fallback";
import { breakLines, type Measure } from "./rtlLines";
import type { Coverage } from "./sfnt";

type Node = Record<string, unknown>;

export const COURIER = "Courier";

// Courier is one of the writer's standard fonts: it draws the Windows Latin characters only.
const WIN_ANSI_EXTRA = new Set([
  0x20ac, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017d, 0x2018, 0x2019, 0x201c,
  0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x017e, 0x0178,
]);
const inWinAnsi = (cp: number) => (cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff) || cp === 0x0a || WIN_ANSI_EXTRA.has(cp);

export interface ScriptContext {
  /** What the writer's default font (Roboto) draws. */
  base: Coverage;
  fallback: FallbackFonts;
  /** Loads the bidirectional algorithm, wanted only for right-to-left text. */
  loadBidi: () => Promise<Bidi>;
  /** Measures text as the writer will draw it; without it a right-to-left paragraph is not cut into lines here. */
  measure?: Measure;
}

const segmenter = typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;

function graphemes(text: string): string[] {
  return segmenter ? Array.from(segmenter.segment(text), (s) => s.segment) : Array.from(text);
}

const PLAIN = /^[\x0a\x20-\x7e]*$/;

// Whether every character of a text is one its font draws and none asks for
// the emoji family: then it stays as it is (most accented Latin text).
function drawnAsItIs(text: string, font: string | undefined, base: Coverage): boolean {
  if (PLAIN.test(text)) return true;
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (cp === 0xfe0f || cp === 0x200d || cp >= 0x1f000) return false;
    if (!(font === COURIER ? inWinAnsi(cp) : base.has(cp))) return false;
  }
  return true;
}

/** Where a text stands: its font and style as inherited, and the width it has (unknown: infinite). */
export interface Frame {
  font: string | undefined;
  fontSize: number;
  bold: boolean;
  italics: boolean;
  width: number;
}

type OnText = (holder: Node, frame: Frame) => void;

// Points of the writer's page sizes, portrait.
const PAGE_POINTS: Record<string, [number, number]> = {
  LETTER: [612, 792],
  A4: [595.28, 841.89],
  LEGAL: [612, 1008],
  TABLOID: [792, 1224],
  A3: [841.89, 1190.55],
};
// The room a list's marker takes before its items.
const LIST_INDENT = 16;
const CELL_PADDING = 8;

function horizontalMargin(margin: unknown): number {
  if (typeof margin === "number") return 2 * margin;
  if (Array.isArray(margin)) return margin.length === 4 ? Number(margin[0]) + Number(margin[2]) : margin.length === 2 ? 2 * Number(margin[0]) : 0;
  return 0;
}

function within(frame: Frame, n: Node): Frame {
  return {
    font: typeof n.font === "string" ? n.font : frame.font,
    fontSize: typeof n.fontSize === "number" ? n.fontSize : frame.fontSize,
    bold: typeof n.bold === "boolean" ? n.bold : frame.bold,
    italics: typeof n.italics === "boolean" ? n.italics : frame.italics,
    width: frame.width - horizontalMargin(n.margin),
  };
}

// The widths of a table's columns: fixed ones as given, the rest sharing what is left.
function columnWidths(table: Node, width: number, count: number): number[] {
  const given = Array.isArray(table.widths) ? table.widths : [];
  const fixed = given.reduce((sum: number, w: unknown) => sum + (typeof w === "number" ? w : 0), 0);
  const shared = Math.max(1, given.filter((w: unknown) => typeof w !== "number").length || count);
  return Array.from({ length: count }, (_, i) => {
    const w = given[i];
    return (typeof w === "number" ? w : (width - fixed) / shared) - CELL_PADDING;
  });
}

// The places a definition holds text: text nodes and their pieces, list
// items, stacks, columns, table cells, the table of contents' title. A bare
// string that `onText` changes becomes a text node.
function walk(node: unknown, frame: Frame, onText: OnText): unknown {
  if (typeof node === "string") {
    const holder: Node = { text: node };
    onText(holder, frame);
    return holder.text === node && Object.keys(holder).length === 1 ? node : holder;
  }
  if (Array.isArray(node)) {
    for (let i = 0; i < node.length; i++) node[i] = walk(node[i], frame, onText);
    return node;
  }
  if (!node || typeof node !== "object") return node;
  const n = node as Node;
  const own = within(frame, n);
  if ("text" in n) onText(n, own);
  if (Array.isArray(n.stack)) walk(n.stack, own, onText);
  for (const key of ["ul", "ol"]) if (Array.isArray(n[key])) walk(n[key], { ...own, width: own.width - LIST_INDENT }, onText);
  if (Array.isArray(n.columns)) {
    const gap = typeof n.columnGap === "number" ? n.columnGap : 0;
    const count = n.columns.length;
    walk(n.columns, { ...own, width: (own.width - gap * (count - 1)) / Math.max(1, count) }, onText);
  }
  const table = n.table as Node | undefined;
  if (table && Array.isArray(table.body)) {
    for (const row of table.body) {
      if (!Array.isArray(row)) continue;
      const widths = columnWidths(table, own.width, row.length);
      row.forEach((cell, i) => (row[i] = walk(cell, { ...own, width: widths[i] }, onText)));
    }
  }
  const toc = n.toc as Node | undefined;
  if (toc && toc.title) toc.title = walk(toc.title, own, onText);
  return n;
}

// The definition's content, page by page (a page of another orientation is
// as wide as the page is high), and what its header and footer draw (they
// are functions of the page).
function walkAll(definition: Node, onText: OnText, wrap: boolean): void {
  const [w, h] = PAGE_POINTS[String(definition.pageSize)] ?? PAGE_POINTS.LETTER;
  const margins = horizontalMargin(definition.pageMargins);
  const style = (definition.defaultStyle ?? {}) as Node;
  const frameFor = (orientation: unknown): Frame => ({
    font: undefined,
    fontSize: typeof style.fontSize === "number" ? style.fontSize : 12,
    bold: false,
    italics: false,
    width: (orientation === "landscape" ? Math.max(w, h) : Math.min(w, h)) - margins,
  });
  let frame = frameFor(definition.pageOrientation);
  const content = Array.isArray(definition.content) ? definition.content : [];
  for (let i = 0; i < content.length; i++) {
    const node = content[i] as Node;
    if (node && typeof node === "object" && node.pageOrientation !== undefined) frame = frameFor(node.pageOrientation);
    content[i] = walk(node, frame, onText);
  }
  const page = frameFor(definition.pageOrientation);
  for (const key of ["header", "footer"]) {
    const part = definition[key];
    if (typeof part !== "function") {
      if (part && typeof part === "object") definition[key] = walk(part, page, onText);
      continue;
    }
    if (wrap) definition[key] = (...args: unknown[]) => walk(part(...args), page, onText);
    else walk(part(1, 1), page, onText);
  }
}

function piecesOf(text: unknown): Piece[] | null {
  if (typeof text === "string") return [{ text }];
  if (!Array.isArray(text)) return null;
  const out: Piece[] = [];
  for (const p of text) {
    if (typeof p === "string") out.push({ text: p });
    else if (p && typeof p === "object" && typeof (p as Piece).text === "string") out.push(p as Piece);
    // Nested pieces are not made by the writers; they are left as they are.
    else return null;
  }
  return out;
}

/** Each character the definition holds that its font cannot draw, as the fallback fonts are asked for it. */
export function charactersToFind(definition: Node, base: Coverage): Array<{ cp: number; emoji: boolean }> {
  const found = new Map<string, { cp: number; emoji: boolean }>();
  walkAll(
    definition,
    (holder, frame) => {
      for (const p of piecesOf(holder.text) ?? []) {
        const own = typeof p.font === "string" ? p.font : frame.font;
        if (drawnAsItIs(p.text, own, base)) continue;
        for (const g of graphemes(p.text)) {
          const cp = g.codePointAt(0)!;
          const emoji = wantsEmoji(g);
          if (!emoji && (own === COURIER ? inWinAnsi(cp) || base.has(cp) : base.has(cp))) continue;
          found.set(`${cp}:${emoji}`, { cp, emoji });
        }
      }
    },
    false,
  );
  return [...found.values()];
}

function holdsRtl(definition: Node): boolean {
  let rtl = false;
  walkAll(
    definition,
    (holder) => {
      if (!rtl) rtl = (piecesOf(holder.text) ?? []).some((p) => RTL_CHARS.test(p.text));
    },
    false,
  );
  return rtl;
}

/** A piece cut where its characters need another font; right-to-left pieces keep their cut parts in drawing order. */
function splitByFont(piece: Piece & { level: number }, font: string | undefined, ctx: ScriptContext, used: Set<LoadedFace>): Piece[] {
  const { level, ...rest } = piece;
  if (drawnAsItIs(piece.text, font, ctx.base)) return [level % 2 === 1 && !RTL_CHARS.test(rest.text) ? { ...rest, text: drawnRightToLeft(rest.text, graphemes) } : rest];
  const parts: Piece[] = [];
  let current: string | undefined | null = null;
  let text = "";
  const push = () => {
    if (text === "") return;
    parts.push(current === undefined || current === font ? { ...rest, text } : { ...rest, text, font: current! });
    text = "";
  };
  for (const g of graphemes(piece.text)) {
    const cp = g.codePointAt(0)!;
    const emoji = wantsEmoji(g);
    let face: string | undefined = font;
    const baseDraws = font === COURIER ? inWinAnsi(cp) : ctx.base.has(cp);
    if (emoji || !baseDraws) {
      const fallback = ctx.fallback.faceFor(cp, emoji);
      if (fallback) {
        used.add(fallback);
        face = fallback.name;
      } else if (font === COURIER && ctx.base.has(cp)) face = "Roboto";
    }
    if (face !== current) {
      push();
      current = face;
    }
    text += g;
  }
  push();
  if (level % 2 === 0) return parts;
  // In a right-to-left stretch the parts go right to left; the writer reverses those in a right-to-left script itself.
  return parts.reverse().map((p) => (RTL_CHARS.test(p.text) ? p : { ...p, text: drawnRightToLeft(p.text, graphemes) }));
}

/** A text's pieces as the writer draws them: in visual order, each in a font that has its characters. */
export function drawnPieces(
  pieces: readonly Piece[],
  frame: Pick<Frame, "font"> & Partial<Frame>,
  ctx: ScriptContext,
  bidi: Bidi | null,
  used: Set<LoadedFace> = new Set(),
): { pieces: Piece[]; rtl: boolean; changed: boolean } {
  const font = frame.font;
  const ordered: Ordered<Piece> = bidi ? visualOrder(pieces, bidi) : { pieces: pieces.map((p) => ({ ...p, level: 0 })), rtl: false };
  let out: Piece[];
  if (ordered.rtl && bidi && ctx.measure && frame.width !== undefined && Number.isFinite(frame.width)) {
    // A right-to-left paragraph: cut into lines in reading order, each line in drawing order.
    const measure = ctx.measure;
    const inFonts = pieces.flatMap((p) => splitByFont({ ...p, level: 0 }, typeof p.font === "string" ? p.font : font, ctx, used));
    const style = { font, fontSize: frame.fontSize ?? 12, bold: frame.bold ?? false, italics: frame.italics ?? false };
    const lines = breakLines(inFonts, frame.width, style, measure);
    out = [];
    lines.forEach((line, i) => {
      if (i > 0) out.push({ text: "\n" });
      const drawn = visualOrder(line, bidi, "rtl");
      out.push(...drawn.pieces.flatMap((p) => splitByFont(p, typeof p.font === "string" ? p.font : font, ctx, used)));
    });
  } else out = ordered.pieces.flatMap((p) => splitByFont(p, typeof p.font === "string" ? p.font : font, ctx, used));
  const changed = ordered.rtl || out.length !== pieces.length || out.some((p, i) => p.font !== pieces[i].font || p.text !== pieces[i].text);
  return { pieces: out, rtl: ordered.rtl, changed };
}

/**
 * Rewrites the definition's text for the fonts its characters need, and
 * answers the fallback faces it uses (to be registered with the writer).
 */
export async function applyScripts(definition: Node, ctx: ScriptContext): Promise<LoadedFace[]> {
  await ctx.fallback.prepare(charactersToFind(definition, ctx.base));
  const bidi = holdsRtl(definition) ? await ctx.loadBidi() : null;
  const used = new Set<LoadedFace>();
  walkAll(
    definition,
    (holder, frame) => {
      const pieces = piecesOf(holder.text);
      if (!pieces || (!bidi && pieces.every((p) => drawnAsItIs(p.text, typeof p.font === "string" ? p.font : frame.font, ctx.base)))) return;
      const drawn = drawnPieces(pieces, frame, ctx, bidi, used);
      if (!drawn.changed) return;
      holder.text = drawn.pieces;
      // A paragraph that reads right to left stands at the right margin.
      if (drawn.rtl && holder.alignment === undefined) holder.alignment = "right";
    },
    true,
  );
  // The header and footer are drawn page by page; one drawing now tells which faces they use.
  for (const key of ["header", "footer"]) {
    const part = definition[key];
    if (typeof part === "function") part(1, 1);
  }
  return [...used];
}
