// The JSON text of a workbook save, written piece by piece. Every save
// sends the whole workbook, so the stored record is always whole; but the
// text of a large sheet's cells is kept between saves as chunks of
// "key":cell parts, and a save rewrites only the parts of the cells
// written since the last one. 100,000 cells are 2.5 MB of JSON, which
// JSON.stringify takes tens of milliseconds to write after every commit.
// Such a save is sent as a Blob of UTF-8 bytes put together from the kept
// chunks' bytes: the browser takes hundreds of milliseconds of the page's
// thread to send a string body of that size, and a Blob made of many
// Blobs costs it a round trip per part.
import type { Cell, CellMap, Sheet, Workbook } from "../engines/sheets";
import type { UpdateArgs } from "./saveQueue";
import { keysSince } from "./cellDiff";
import { whenIdle, whenIdleAgain, type IdleHandle } from "./idle";

/** Parts per chunk: small enough to rejoin at once, few enough to join fast. */
const CHUNK = 512;
/** Below this many cells a map is written whole; keeping its parts costs more than it saves. */
export const KEEP_TEXT_FROM = 5000;
/** Sheets whose text is kept, the most recently saved ones. */
const KEPT_SHEETS = 4;

interface Chunk {
  keys: string[];
  parts: string[];
  /** The parts joined; null once a part changed. */
  text: string | null;
  /** The joined parts as UTF-8, made when first sent; null once a part changed. */
  bytes: Uint8Array | null;
}

interface CellsText {
  /** The cell map this text is of (once `pending` is done). */
  map: CellMap;
  chunks: Chunk[];
  where: Map<string, Chunk>;
  /** Keys still to be written while the page is idle. */
  pending: { keys: string[]; next: number; handle: IdleHandle | null } | null;
}

// Per workbook and sheet, the text of the cell map last written.
const held = new Map<string, CellsText>();
const hasOwn = Object.prototype.hasOwnProperty;

const heldKey = (workbookId: string, sheetId: string) => `${workbookId}\u0000${sheetId}`;

function partOf(key: string, cell: Cell): string {
  return `${JSON.stringify(key)}:${JSON.stringify(cell)}`;
}

/** Adds or replaces one key's part; a key no longer in the map loses its part. */
function writeKey(text: CellsText, key: string): void {
  const present = hasOwn.call(text.map, key) && text.map[key] !== undefined;
  const chunk = text.where.get(key);
  if (chunk) {
    const at = chunk.keys.indexOf(key);
    if (present) chunk.parts[at] = partOf(key, text.map[key]);
    else {
      chunk.keys.splice(at, 1);
      chunk.parts.splice(at, 1);
      text.where.delete(key);
    }
    chunk.text = null;
    chunk.bytes = null;
    return;
  }
  if (!present) return;
  let last = text.chunks[text.chunks.length - 1];
  if (!last || last.keys.length >= CHUNK) text.chunks.push((last = { keys: [], parts: [], text: null, bytes: null }));
  last.keys.push(key);
  last.parts.push(partOf(key, text.map[key]));
  last.text = null;
  last.bytes = null;
  text.where.set(key, last);
}

function writePending(text: CellsText, hasTime: () => boolean): void {
  const p = text.pending;
  if (!p) return;
  while (p.next < p.keys.length) {
    const end = Math.min(p.keys.length, p.next + CHUNK);
    for (let i = p.next; i < end; i++) writeKey(text, p.keys[i]);
    p.next = end;
    if (!hasTime()) return;
  }
  text.pending = null;
}

function finishPending(text: CellsText): void {
  text.pending?.handle?.cancel();
  writePending(text, () => true);
}

function freshText(map: CellMap): CellsText {
  return { map, chunks: [], where: new Map(), pending: { keys: Object.keys(map), next: 0, handle: null } };
}

function keep(key: string, text: CellsText): void {
  held.delete(key);
  held.set(key, text);
  for (const [oldest, old] of held) {
    if (held.size <= KEPT_SHEETS) break;
    old.pending?.handle?.cancel();
    held.delete(oldest);
  }
}

/** The kept text brought to `map`: the keys written since, when `map` was made from the kept one; else written afresh. */
function textOf(key: string, map: CellMap): CellsText {
  let text = held.get(key);
  if (text) finishPending(text);
  const changed = text && text.map !== map ? keysSince(map, text.map) : null;
  if (text && text.map !== map && changed) {
    text.map = map;
    for (const k of changed) writeKey(text, k);
  } else if (!text || text.map !== map) {
    text = freshText(map);
    finishPending(text);
  }
  keep(key, text);
  return text;
}

/** A text in pieces: strings, and chunks of kept cell parts. */
type Piece = string | Chunk;

function cellPieces(text: CellsText): Piece[] {
  const pieces: Piece[] = ["{"];
  for (const chunk of text.chunks) {
    if (chunk.keys.length === 0) continue;
    if (pieces.length > 1) pieces.push(",");
    pieces.push(chunk);
  }
  pieces.push("}");
  return pieces;
}

/** An object's JSON with one key's pieces put in place of its value, last. */
function withPieces(value: object, key: string, inner: Piece[]): Piece[] {
  const rest = JSON.stringify({ ...value, [key]: undefined });
  const head = rest === "{}" ? `{${JSON.stringify(key)}:` : `${rest.slice(0, -1)},${JSON.stringify(key)}:`;
  return [head, ...inner, "}"];
}

function cellsPieces(workbookId: string, sheet: Sheet): Piece[] {
  const map = sheet.cells;
  if (!map || typeof map !== "object") return [JSON.stringify(map ?? {})];
  const key = heldKey(workbookId, sheet.id);
  if (!held.has(key) && Object.keys(map).length < KEEP_TEXT_FROM) return [JSON.stringify(map)];
  return cellPieces(textOf(key, map));
}

function workbookPieces(wb: Workbook): Piece[] {
  const sheets: Piece[] = ["["];
  wb.sheets.forEach((s, i) => {
    if (i > 0) sheets.push(",");
    sheets.push(...withPieces(s, "cells", cellsPieces(wb.id, s)));
  });
  sheets.push("]");
  return withPieces(wb, "sheets", sheets);
}

function argsPieces(args: UpdateArgs): Piece[] {
  const { data, ...rest } = args;
  // Keys left undefined are not sent, as for any call.
  const defined = Object.fromEntries(Object.entries(rest).filter(([, v]) => v !== undefined));
  return withPieces(defined, "data", workbookPieces(data));
}

const textOfPiece = (p: Piece) => (typeof p === "string" ? p : (p.text ??= p.parts.join(",")));

/** The workbook as JSON text: what JSON.stringify writes, with its keys in another order. */
export function workbookJson(wb: Workbook): string {
  return workbookPieces(wb).map(textOfPiece).join("");
}

const encoder = new TextEncoder();

/**
 * The arguments of `update_spreadsheet_cmd` as JSON text to send: a string
 * for a small workbook, a Blob of its UTF-8 bytes for one with a large sheet.
 */
export function updateArgsJson(args: UpdateArgs): string | Blob {
  const pieces = argsPieces(args);
  if (pieces.every((p) => typeof p === "string") || typeof Blob === "undefined") return pieces.map(textOfPiece).join("");
  const bytes = pieces.map((p) => (typeof p === "string" ? encoder.encode(p) : (p.bytes ??= encoder.encode(textOfPiece(p)))));
  const body = new Uint8Array(bytes.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of bytes) {
    body.set(b, at);
    at += b.length;
  }
  return new Blob([body], { type: "application/json" });
}

/**
 * Writes the text of a large sheet's cells in slices while the page is
 * idle, so the first save after the workbook opens costs what later ones do.
 */
export function prepareSheetText(workbookId: string, sheetId: string, map: CellMap): void {
  const key = heldKey(workbookId, sheetId);
  const text = held.get(key);
  // A text being written keeps going; the save brings it to the newer map by the keys written since.
  if (text && (text.map === map || text.pending || keysSince(map, text.map))) return;
  if (Object.keys(map).length < KEEP_TEXT_FROM) return;
  text?.pending?.handle?.cancel();
  const fresh = freshText(map);
  keep(key, fresh);
  // The parts first, then each chunk's bytes, so the first save only puts them together.
  let encoded = 0;
  const slice = (hasTime: () => boolean) => {
    if (held.get(key) !== fresh) return;
    if (fresh.pending) writePending(fresh, hasTime);
    while (!fresh.pending && encoded < fresh.chunks.length && hasTime()) {
      const chunk = fresh.chunks[encoded++];
      chunk.bytes ??= encoder.encode((chunk.text ??= chunk.parts.join(",")));
    }
    if (fresh.pending) fresh.pending.handle = whenIdleAgain(slice);
    else if (encoded < fresh.chunks.length) whenIdleAgain(slice);
  };
  fresh.pending!.handle = whenIdle(slice);
}

/** Forgets every kept text. */
export function forgetSheetTexts(): void {
  for (const text of held.values()) text.pending?.handle?.cancel();
  held.clear();
}
