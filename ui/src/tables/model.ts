// The Tables page's plain state and the edits of its grid, bars, find and
// rules: pure functions over sheets, so every rule is tested without a page.
import {
  cellKey,
  colToLetter,
  expandRange,
  extractTable,
  fillSeries,
  FUNCTION_NAMES,
  parseCellKey,
  parseRange,
  readNumber,
  sortSheet,
  type Cell,
  type CellFormat,
  type CellMap,
  type CellRef,
  type ConditionalFormatRule,
  type Sheet,
  type SortDirection,
  type ValidationRule,
  type Workbook,
} from "../sheets";
import { changedKeys, copyCellMap, noteDerived } from "./cellDiff";

// ---------------------------------------------------------------- bounds

/** The largest sheet the page addresses, as office suites do (XFD, 1,048,576). */
export const MAX_COLS = 16384;
export const MAX_ROWS = 1048576;

export interface GridBounds {
  /** Lines drawn. */
  rows: number;
  cols: number;
  /** Lines keys, paste and fill may reach: A–Z × 1–100, or the used extent when larger. */
  maxRows: number;
  maxCols: number;
}

export interface SheetStats {
  /** Highest row and column index of any cell key (−1 when none). */
  row: number;
  col: number;
  /** Cells whose text is not empty. */
  filled: number;
}

// Column index and row index of a plain key such as "AB12", read without a
// regular expression (this runs over every key after every change); other
// forms go through the full reader.
function quickRef(key: string): { col: number; row: number } | null {
  let col = 0;
  let i = 0;
  for (; i < key.length; i++) {
    const c = key.charCodeAt(i);
    if (c < 65 || c > 90) break;
    col = col * 26 + (c - 64);
  }
  if (i === 0 || i === key.length || i > 4) return parseCellKey(key);
  let row = 0;
  for (let j = i; j < key.length; j++) {
    const c = key.charCodeAt(j);
    if (c < 48 || c > 57) return parseCellKey(key);
    row = row * 10 + (c - 48);
  }
  return row >= 1 ? { col: col - 1, row: row - 1 } : null;
}

/**
 * The stats of `next`, from those of `previous` when `next` was made from
 * it by a write that kept every key (a removed key may have held the extent).
 */
export function nextSheetStats(next: CellMap, previous: CellMap | null, stats: SheetStats | null): SheetStats {
  const keys = previous && stats ? changedKeys(next, previous) : null;
  if (!keys || !stats || !previous) return sheetStats(next);
  let { row, col, filled } = stats;
  for (const key of keys) {
    if (!(key in next)) return sheetStats(next);
    filled += (next[key]?.raw ? 1 : 0) - (previous[key]?.raw ? 1 : 0);
    const ref = quickRef(key);
    if (!ref || ref.row >= MAX_ROWS || ref.col >= MAX_COLS) continue;
    if (ref.row > row) row = ref.row;
    if (ref.col > col) col = ref.col;
  }
  return { row, col, filled };
}

export function sheetStats(cells: CellMap): SheetStats {
  let row = -1;
  let col = -1;
  let filled = 0;
  for (const key in cells) {
    if (cells[key]?.raw) filled++;
    const ref = quickRef(key);
    if (!ref || ref.row >= MAX_ROWS || ref.col >= MAX_COLS) continue;
    if (ref.row > row) row = ref.row;
    if (ref.col > col) col = ref.col;
  }
  return { row, col, filled };
}

export function gridBounds(cells: CellMap, stats: SheetStats = sheetStats(cells)): GridBounds {
  const { row, col } = stats;
  const maxRows = Math.min(Math.max(100, row + 1), MAX_ROWS);
  const maxCols = Math.min(Math.max(26, col + 1), MAX_COLS);
  return {
    rows: Math.min(Math.max(20, row + 2) + 10, maxRows),
    cols: Math.min(Math.max(10, col + 2) + 3, maxCols),
    maxRows,
    maxCols,
  };
}

// ------------------------------------------------------------- selection

export interface Rect {
  c0: number;
  c1: number;
  r0: number;
  r1: number;
}

export function selectionRect(anchor: CellRef, end: CellRef | null): Rect {
  const b = end ?? anchor;
  return {
    c0: Math.min(anchor.col, b.col),
    c1: Math.max(anchor.col, b.col),
    r0: Math.min(anchor.row, b.row),
    r1: Math.max(anchor.row, b.row),
  };
}

/** Keys of a rectangle, row by row from the top, left to right. */
export function rectKeys(rect: Rect): string[] {
  const keys: string[] = [];
  for (let row = rect.r0; row <= rect.r1; row++) {
    for (let col = rect.c0; col <= rect.c1; col++) keys.push(cellKey({ col, row }));
  }
  return keys;
}

export function selectionText(anchor: CellRef | null, end: CellRef | null): string {
  if (!anchor) return "A1";
  return end ? `${cellKey(anchor)}:${cellKey(end)}` : cellKey(anchor);
}

/** One step of an arrow key, kept within the grid's limits. */
export function stepRef(ref: CellRef, dCol: number, dRow: number, bounds: GridBounds): CellRef {
  return {
    col: Math.max(0, Math.min(bounds.maxCols - 1, ref.col + dCol)),
    row: Math.max(0, Math.min(bounds.maxRows - 1, ref.row + dRow)),
  };
}

// ---------------------------------------------------------------- writes

/** Writes cell texts keeping each cell's other keys; one new cell map for all of them. */
export function writeRaws(sheet: Sheet, writes: Record<string, string>): Sheet {
  const keys = Object.keys(writes);
  if (keys.length === 0) return sheet;
  const cells = copyCellMap(sheet.cells);
  for (const key of keys) cells[key] = { ...cells[key], raw: writes[key] };
  noteDerived(cells, sheet.cells, keys);
  return { ...sheet, cells };
}

/** Removes cells (contents and formats) from the sheet. */
export function removeCells(sheet: Sheet, keys: Iterable<string>): Sheet {
  const cells = copyCellMap(sheet.cells);
  const removed: string[] = [];
  for (const key of keys) {
    if (key in cells) {
      delete cells[key];
      removed.push(key);
    }
  }
  if (removed.length === 0) return sheet;
  noteDerived(cells, sheet.cells, removed);
  return { ...sheet, cells };
}

export function clearColumn(sheet: Sheet, col: number): Sheet {
  return removeCells(sheet, Object.keys(sheet.cells).filter((k) => parseCellKey(k)?.col === col));
}

export function clearRow(sheet: Sheet, row: number): Sheet {
  return removeCells(sheet, Object.keys(sheet.cells).filter((k) => parseCellKey(k)?.row === row));
}

// ------------------------------------------------------------- clipboard

export function copyCells(sheet: Sheet, rect: Rect): Cell[][] {
  const rows: Cell[][] = [];
  for (let row = rect.r0; row <= rect.r1; row++) {
    const line: Cell[] = [];
    for (let col = rect.c0; col <= rect.c1; col++) line.push(sheet.cells[cellKey({ col, row })] ?? { raw: "" });
    rows.push(line);
  }
  return rows;
}

/** The system clipboard's form of copied cells: tabs between cells, line feeds between rows. */
export function clipboardText(rows: Cell[][]): string {
  return rows.map((r) => r.map((c) => c.raw).join("\t")).join("\n");
}

/** Lines at line feeds (a final one starts no line), cells at tabs. */
export function parseClipboardText(text: string): string[][] {
  const body = text.endsWith("\n") ? text.slice(0, -1) : text;
  return body.split("\n").map((line) => line.replace(/\r$/, "").split("\t"));
}

export interface PastePlan {
  writes: Record<string, string>;
  /** The bottom-right pasted cell, within the limits. */
  last: CellRef;
}

/**
 * Texts laid out from the anchor, as wide as the first row; cells past the
 * limits are skipped and a shorter row leaves its missing cells as they are.
 */
export function planPaste(rows: readonly (readonly string[])[], anchor: CellRef, bounds: GridBounds): PastePlan {
  const width = rows[0]?.length ?? 0;
  const writes: Record<string, string> = {};
  for (let i = 0; i < rows.length; i++) {
    for (let j = 0; j < width && j < rows[i].length; j++) {
      const ref = { col: anchor.col + j, row: anchor.row + i };
      if (ref.col >= bounds.maxCols || ref.row >= bounds.maxRows) continue;
      writes[cellKey(ref)] = rows[i][j];
    }
  }
  const last = {
    col: Math.min(anchor.col + Math.max(width, 1) - 1, bounds.maxCols - 1),
    row: Math.min(anchor.row + Math.max(rows.length, 1) - 1, bounds.maxRows - 1),
  };
  return { writes, last };
}

// ------------------------------------------------------------------ fill

/** The texts a fill-handle drag toward `target` writes (none when the target lies inside the rectangle's lines). */
export function planFill(sheet: Sheet, rect: Rect, target: CellRef, bounds: GridBounds): Record<string, string> {
  const raw = (col: number, row: number) => sheet.cells[cellKey({ col, row })]?.raw ?? "";
  const writes: Record<string, string> = {};
  const put = (col: number, row: number, text: string) => {
    if (col >= 0 && row >= 0 && col < bounds.maxCols && row < bounds.maxRows) writes[cellKey({ col, row })] = text;
  };
  if (target.row > rect.r1 || target.row < rect.r0) {
    const down = target.row > rect.r1;
    const count = down ? target.row - rect.r1 : rect.r0 - target.row;
    for (let col = rect.c0; col <= rect.c1; col++) {
      const values: string[] = [];
      for (let row = rect.r0; row <= rect.r1; row++) values.push(raw(col, row));
      fillSeries(values, count).forEach((text, i) => put(col, down ? rect.r1 + 1 + i : rect.r0 - 1 - i, text));
    }
  } else if (target.col > rect.c1 || target.col < rect.c0) {
    const right = target.col > rect.c1;
    const count = right ? target.col - rect.c1 : rect.c0 - target.col;
    for (let row = rect.r0; row <= rect.r1; row++) {
      const values: string[] = [];
      for (let col = rect.c0; col <= rect.c1; col++) values.push(raw(col, row));
      fillSeries(values, count).forEach((text, i) => put(right ? rect.c1 + 1 + i : rect.c0 - 1 - i, row, text));
    }
  }
  return writes;
}

// --------------------------------------------------------------- formats

export interface ToolbarState {
  bold: boolean;
  italic: boolean;
  wrap: boolean;
  strike: boolean;
  align: "left" | "center" | "right";
  valign: "top" | "middle" | "bottom";
  border: boolean;
  fill: string;
  fontSize: number;
  numberFormat: NonNullable<CellFormat["numberFormat"]>;
}

export const INITIAL_TOOLBAR: ToolbarState = {
  bold: false,
  italic: false,
  wrap: false,
  strike: false,
  align: "left",
  valign: "bottom",
  border: false,
  fill: "",
  fontSize: 13,
  numberFormat: "general",
};

export function toolbarFromFormat(format: CellFormat | undefined): ToolbarState {
  const f = format ?? {};
  return {
    bold: f.bold ?? false,
    italic: f.italic ?? false,
    wrap: f.wrap ?? false,
    strike: f.strike ?? false,
    align: f.align ?? "left",
    valign: f.valign ?? "bottom",
    border: Boolean(f.border && Object.values(f.border).some(Boolean)),
    fill: f.fill ?? "",
    fontSize: f.fontSize ?? 13,
    numberFormat: f.numberFormat ?? "general",
  };
}

/** Writes format keys into every listed cell, creating missing cells with an empty text. */
export function applyFormat(sheet: Sheet, keys: readonly string[], patch: CellFormat): Sheet {
  const cells = copyCellMap(sheet.cells);
  for (const key of keys) {
    const cell = cells[key] ?? { raw: "" };
    cells[key] = { ...cell, format: { ...cell.format, ...patch } };
  }
  noteDerived(cells, sheet.cells, keys);
  return { ...sheet, cells };
}

export type FormatControl =
  | "bold"
  | "italic"
  | "strike"
  | "wrap"
  | "border"
  | "fontDown"
  | "fontUp"
  | { align: ToolbarState["align"] }
  | { valign: ToolbarState["valign"] }
  | { fill: string }
  | { numberFormat: ToolbarState["numberFormat"] };

/** A toolbar control: the toolbar's next state and the key it writes. */
export function formatControl(state: ToolbarState, control: FormatControl): { state: ToolbarState; patch: CellFormat } {
  if (control === "bold") return { state: { ...state, bold: !state.bold }, patch: { bold: !state.bold } };
  if (control === "italic") return { state: { ...state, italic: !state.italic }, patch: { italic: !state.italic } };
  if (control === "strike") return { state: { ...state, strike: !state.strike }, patch: { strike: !state.strike } };
  if (control === "wrap") return { state: { ...state, wrap: !state.wrap }, patch: { wrap: !state.wrap } };
  if (control === "border") {
    return {
      state: { ...state, border: !state.border },
      patch: { border: state.border ? {} : { top: true, right: true, bottom: true, left: true } },
    };
  }
  if (control === "fontDown" || control === "fontUp") {
    const fontSize = Math.max(8, Math.min(48, state.fontSize + (control === "fontUp" ? 1 : -1)));
    return { state: { ...state, fontSize }, patch: { fontSize } };
  }
  return { state: { ...state, ...control }, patch: control };
}

// ------------------------------------------------------------- find, replace

/** The next cell holding the text (ignoring case), in row order then column, wrapping round. */
export function findNext(
  cells: CellMap,
  valueOf: (key: string) => string,
  text: string,
  selected: CellRef | null,
): CellRef | null {
  if (text === "") return null;
  const needle = text.toLowerCase();
  const found: CellRef[] = [];
  for (const key of Object.keys(cells)) {
    const ref = parseCellKey(key);
    if (ref && valueOf(key).toLowerCase().includes(needle)) found.push(ref);
  }
  if (found.length === 0) return null;
  found.sort((a, b) => a.row - b.row || a.col - b.col);
  if (!selected) return found[0];
  const at = found.findIndex((r) => r.row === selected.row && r.col === selected.col);
  return at < 0 ? found[0] : found[(at + 1) % found.length];
}

/** Every occurrence (case matters) in cells that are not formulas. */
export function replaceAll(sheet: Sheet, find: string, replacement: string): Sheet {
  if (find === "") return sheet;
  const writes: Record<string, string> = {};
  for (const [key, cell] of Object.entries(sheet.cells)) {
    const raw = cell.raw ?? "";
    if (raw.startsWith("=") || !raw.includes(find)) continue;
    writes[key] = raw.split(find).join(replacement);
  }
  const cells = copyCellMap(sheet.cells);
  for (const [key, raw] of Object.entries(writes)) cells[key] = { ...cells[key], raw };
  noteDerived(cells, sheet.cells, Object.keys(writes));
  return { ...sheet, cells };
}

/** Function names offered for a text starting with "=": up to 10, in the engine's order. */
export function functionSuggestions(text: string): string[] {
  if (!text.startsWith("=")) return [];
  const prefix = text.slice(1).toUpperCase();
  return FUNCTION_NAMES.filter((n) => n.startsWith(prefix)).slice(0, 10);
}

// ---------------------------------------------------------------- sort, filter

export interface SortKey {
  col: number;
  direction: SortDirection;
}

/** A click on a column header: alone it sorts by that column (flipping an ascending primary); with Shift it adds or flips. */
export function nextSortList(list: readonly SortKey[], col: number, shift: boolean): SortKey[] {
  if (!shift) {
    const primary = list[0];
    return [{ col, direction: primary && primary.col === col && primary.direction === "asc" ? "desc" : "asc" }];
  }
  if (list.some((k) => k.col === col)) {
    return list.map((k) => (k.col === col ? { col, direction: k.direction === "asc" ? "desc" : "asc" } : k));
  }
  return [...list, { col, direction: "asc" }];
}

/** Applies the keys from the last to the first, so the first decides. */
export function applySortList(sheet: Sheet, list: readonly SortKey[]): Sheet {
  let out = sheet;
  for (let i = list.length - 1; i >= 0; i--) out = sortSheet(out, list[i].col, list[i].direction, 0);
  return out;
}

/** Row indexes drawn: those of `rowCount` rows that every non-empty column filter lets through. */
export function visibleRows(rowCount: number, filters: Record<number, string>, valueAt: (col: number, row: number) => string): number[] {
  const active = Object.entries(filters)
    .filter(([, text]) => text !== "")
    .map(([col, text]) => [Number(col), text.toLowerCase()] as const);
  const rows: number[] = [];
  for (let row = 0; row < rowCount; row++) {
    if (active.every(([col, text]) => valueAt(col, row).toLowerCase().includes(text))) rows.push(row);
  }
  return rows;
}

// ------------------------------------------------------------ status bar

export interface SelectionSummary {
  sum: string;
  avg: string;
}

/** Sum and mean of the selection's numeric values; none when it holds none. */
export function summarise(values: readonly string[]): SelectionSummary | null {
  let sum = 0;
  let count = 0;
  for (const v of values) {
    if (v === "") continue;
    const n = readNumber(v);
    if (n === null) continue;
    sum += n;
    count++;
  }
  if (count === 0) return null;
  return { sum: String(sum), avg: (sum / count).toFixed(2) };
}

// ----------------------------------------------------------------- rules

export interface ValidationRow {
  range: string;
  type: ValidationRule["type"];
  list: string;
  min: string;
  max: string;
}

// A validation over a whole column would write a million entries into the workbook.
const MAX_RULE_CELLS = 100000;

export function validationRows(sheet: Sheet): ValidationRow[] {
  return Object.entries(sheet.dataValidations ?? {}).map(([range, rule]) => ({
    range,
    type: rule.type,
    list: (rule.list ?? []).join(", "),
    min: rule.min === undefined ? "" : String(rule.min),
    max: rule.max === undefined ? "" : String(rule.max),
  }));
}

/** The dialog's validation rows as stored: a range becomes one entry per cell; later rows win. */
export function validationsFromRows(rows: readonly ValidationRow[]): Record<string, ValidationRule> {
  const out: Record<string, ValidationRule> = {};
  for (const row of rows) {
    const key = row.range.trim().toUpperCase();
    if (key === "") continue;
    const rule: ValidationRule = { type: row.type };
    if (row.type === "list") {
      rule.list = row.list
        .split(",")
        .map((s) => s.trim())
        .filter((s) => s !== "");
    } else {
      if (row.min.trim() !== "" && Number.isFinite(Number(row.min))) rule.min = Number(row.min);
      if (row.max.trim() !== "" && Number.isFinite(Number(row.max))) rule.max = Number(row.max);
    }
    const range = parseRange(key);
    const keys = range ? expandRange(range).slice(0, MAX_RULE_CELLS).map(cellKey) : [key];
    for (const k of keys) out[k] = { ...rule, list: rule.list ? [...rule.list] : undefined };
    for (const k of keys) if (out[k].list === undefined) delete out[k].list;
  }
  return out;
}

export function newRule(id: string, range: string): ConditionalFormatRule {
  return { id, range, operator: ">", value: "0", fill: "#fef08a" };
}

// ------------------------------------------------------------- side chat

export function chatContext(workbook: Workbook | null): string {
  if (!workbook || workbook.sheets.length === 0) return "";
  const sheet = workbook.sheets.find((s) => s.id === workbook.activeSheetId) ?? workbook.sheets[0];
  if (!sheet) return "";
  const table = extractTable(sheet);
  const lines = table.rows.slice(0, 30).map((row, n) => `${table.headers[n] || `Row ${n + 1}`}: ${row.join(", ")}`);
  const title = workbook.title || "Untitled";
  return (
    `[Context: User is viewing spreadsheet "${title}" (id: ${workbook.id}). Sheet: ${sheet.name}. ` +
    `You can analyze or chart this data with the analyze_data / create_chart_document tools using spreadsheet_id "${workbook.id}". ` +
    `Data preview:\n${lines.join("\n")}]\n\n`
  );
}

// ------------------------------------------------------------- library

export function deleteMessage(title: string): string {
  return `"${title.trim() || "Untitled spreadsheet"}" will be permanently deleted. This cannot be undone.`;
}

export function sheetCountLabel(n: number): string {
  return `${n} sheet${n > 1 ? "s" : ""}`;
}

export function shortDate(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  return d.toLocaleDateString("en-US", { month: "short", day: "numeric" });
}

export function filterByTitle<T extends { title: string }>(items: readonly T[], search: string): T[] {
  const q = search.toLowerCase();
  return q === "" ? [...items] : items.filter((w) => w.title.toLowerCase().includes(q));
}

export const columnLetters = colToLetter;
