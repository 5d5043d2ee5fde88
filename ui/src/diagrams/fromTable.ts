// Chart data from a table of the Tables page: the workbook's shown sheet,
// its first used row as the columns, evaluated values as the rows.
import type { ChartConfig } from "../engines/charts";
import { activeSheet, extractTable, normaliseRecord, readRecords, rowsToRecords, type SpreadsheetRecord } from "../engines/sheets";
import { isNumeric } from "./model";

export const LINE_CHART_ABOVE_ROWS = 10;

/** A failure with the toast's own title. */
export class TableDataError extends Error {
  constructor(
    readonly title: string,
    message: string,
  ) {
    super(message);
  }
}

export function readSpreadsheetList(answer: unknown): SpreadsheetRecord[] {
  if (!Array.isArray(answer)) throw new Error("get_spreadsheets answered no list");
  return answer.filter((r): r is SpreadsheetRecord => typeof r === "object" && r !== null);
}

/** The picker's entries: each table by its workbook's own title, else the record's, else "Untitled". */
export function tableChoices(records: readonly SpreadsheetRecord[]): { id: string; title: string }[] {
  const { workbooks, unreadable } = readRecords(records);
  const byId = new Map<string, string>();
  for (const w of workbooks) byId.set(w.id, w.title);
  for (const u of unreadable) byId.set(u.id, u.title);
  return records
    .map((r) => (typeof r.id === "string" ? r.id : ""))
    .filter((id) => id !== "")
    .map((id) => ({ id, title: byId.get(id) || "Untitled" }));
}

/** The chart with the table's data; title, colours and legend stay as they were. */
export function chartFromTable(record: SpreadsheetRecord, current: ChartConfig): ChartConfig {
  const sheet = activeSheet(normaliseRecord(record));
  if (!sheet) throw new TableDataError("That table has no sheets yet", "empty spreadsheet");
  // The sheet alone: references to the workbook's other sheets are not followed.
  const { headers, rows } = extractTable(sheet);
  if (headers.length === 0) throw new TableDataError("That table has no data yet", "no rows");
  const data = rowsToRecords(headers, rows);
  const xKey = headers[0];
  const yKey = headers.slice(1).find((h) => data.some((r) => isNumeric(r[h]))) ?? headers[1] ?? headers[0];
  const next: ChartConfig = { ...current, type: rows.length > LINE_CHART_ABOVE_ROWS ? "line" : "bar", data, xKey, xLabel: xKey, yKey };
  if (yKey !== xKey) next.yLabel = yKey;
  else delete next.yLabel;
  return next;
}
