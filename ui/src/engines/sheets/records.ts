// Turning spreadsheet records of the library into workbooks on load.
import type { Sheet, Workbook } from "./model";

/** A `Spreadsheet` record as the library's commands answer it. */
export interface SpreadsheetRecord {
  id?: string;
  title?: string;
  data?: unknown;
  scope_id?: string | null;
  created_at?: string;
  updated_at?: string;
  linked_doc_id?: string | null;
  linked_doc_title?: string | null;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

/**
 * The record's data as an object: JSON text is parsed (and throws when it
 * does not parse). `stored`: a text is the stored JSON itself, which holds a
 * text in its turn for a workbook that was stored as text.
 */
function dataObject(data: unknown, stored = false): Record<string, unknown> {
  let parsed = typeof data === "string" ? JSON.parse(data) : data;
  if (stored && typeof data === "string" && typeof parsed === "string") parsed = JSON.parse(parsed);
  return isObject(parsed) ? parsed : {};
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/**
 * A stored sheet with the maps every reader relies on. Records written
 * elsewhere may lack them, or carry cell texts as numbers; everything else
 * is kept as stored.
 */
function readableSheet(sheet: Record<string, unknown>): Sheet {
  const cells = readableCells(sheet.cells);
  return {
    ...(sheet as unknown as Sheet),
    cells,
    columnNames: isObject(sheet.columnNames) ? (sheet.columnNames as Record<string, string>) : {},
    rowNames: isObject(sheet.rowNames) ? (sheet.rowNames as Record<string, string>) : {},
  };
}

/**
 * The stored cell map itself when every cell in it is readable, as it is
 * when this page wrote it (a copy of 100,000 cells would hold up the first
 * paint of a large workbook); else a map of the readable ones.
 */
function readableCells(stored: unknown): Sheet["cells"] {
  if (!isObject(stored)) return {};
  let readable = true;
  for (const key in stored) {
    const cell = stored[key];
    if (!isObject(cell) || typeof cell.raw !== "string") {
      readable = false;
      break;
    }
  }
  if (readable) return stored as Sheet["cells"];
  const cells: Sheet["cells"] = {};
  for (const [key, cell] of Object.entries(stored)) {
    if (!isObject(cell)) continue;
    const readableCell = typeof cell.raw === "string" ? (cell as unknown as Sheet["cells"][string]) : { ...cell, raw: cell.raw == null ? "" : String(cell.raw) };
    // Defined, not assigned: a key named __proto__ would otherwise set the map's prototype and be lost.
    Object.defineProperty(cells, key, { value: readableCell, writable: true, enumerable: true, configurable: true });
  }
  return cells;
}

/**
 * One record → one workbook. Missing keys take their defaults; an explicit
 * null link in the data means the workbook was unlinked, even when the
 * record's own link columns still hold the old document.
 */
export function normaliseRecord(record: SpreadsheetRecord, now: Date = new Date(), dataAsText = false): Workbook {
  const data = dataObject(record.data, dataAsText);
  const sheets = Array.isArray(data.sheets) ? data.sheets.filter(isObject).map(readableSheet) : [];
  const stamp = now.toISOString();
  const link = (dataKey: "linkedDocId" | "linkedDocTitle", column: "linked_doc_id" | "linked_doc_title") =>
    data[dataKey] === null ? null : (text(data[dataKey]) ?? text(record[column]) ?? null);
  return {
    id: text(record.id) ?? text(data.id) ?? "",
    title: text(data.title) ?? text(record.title) ?? "Untitled",
    sheets,
    activeSheetId: text(data.activeSheetId) ?? text(sheets[0]?.id) ?? "",
    createdAt: text(data.createdAt) ?? text(record.created_at) ?? stamp,
    updatedAt: text(data.updatedAt) ?? text(record.updated_at) ?? stamp,
    scope_id: text(record.scope_id) ?? null,
    linkedDocId: link("linkedDocId", "linked_doc_id"),
    linkedDocTitle: link("linkedDocTitle", "linked_doc_title"),
  };
}

/**
 * `dataAsText`: each record's data comes as the stored JSON text, which the
 * page parses itself; the backend answers a large workbook far sooner so.
 */
export type GetSpreadsheets = (args: { scopeId?: string; dataAsText?: boolean }) => Promise<SpreadsheetRecord[]>;

/** A stored record whose data could not be read: listed, never opened nor written over. */
export interface UnreadableRecord {
  id: string;
  title: string;
  updatedAt: string;
  error: string;
}

export interface WorkbookList {
  workbooks: Workbook[];
  unreadable: UnreadableRecord[];
  /** Per workbook id, the record's stored `updated_at`, which a save names to be sure nothing wrote since. */
  stamps: Record<string, string>;
}

/**
 * Reads each record on its own, so one that does not parse leaves the
 * others listed. `dataAsText`: the records were asked for with their data as the stored text.
 */
export function readRecords(records: readonly SpreadsheetRecord[], now: Date = new Date(), dataAsText = false): WorkbookList {
  const list: WorkbookList = { workbooks: [], unreadable: [], stamps: {} };
  for (const record of records) {
    try {
      const wb = normaliseRecord(record, now, dataAsText);
      list.workbooks.push(wb);
      const stamp = text(record.updated_at);
      if (stamp && wb.id) list.stamps[wb.id] = stamp;
    } catch (err) {
      list.unreadable.push({
        id: text(record.id) ?? "",
        title: text(record.title) ?? "Untitled",
        updatedAt: text(record.updated_at) ?? "",
        error: err instanceof Error ? err.message : String(err),
      });
    }
  }
  return list;
}

/**
 * Lists the workbooks of the active project (all of them when none is
 * active), in the command's order. Rejects only when the command fails, so
 * the caller can keep the list it has; records that do not parse come back
 * apart as unreadable.
 */
export async function loadWorkbooks(
  getSpreadsheets: GetSpreadsheets,
  projectId?: string | null,
  { dataAsText = false }: { dataAsText?: boolean } = {},
): Promise<WorkbookList> {
  const records = await getSpreadsheets({ ...(projectId ? { scopeId: projectId } : {}), ...(dataAsText ? { dataAsText } : {}) });
  if (!Array.isArray(records)) throw new Error("get_spreadsheets answered no list");
  return readRecords(records, new Date(), dataAsText);
}
