// What the studio's chart draws: the shown sheet's table as records, the
// axes chosen from it, and the page's choice of chart type and palette.
import { themeChartColors, type ChartType } from "../../engines/charts";
import { readNumber, rowsToRecords, type ExtractedTable, type TableValue, type Workbook } from "../../engines/sheets";

export { CHART_TYPES, type ChartType } from "../../engines/charts";

/** The page's chart choices, kept across workbooks while the page lives. */
export interface ChartChoice {
  type: ChartType;
  palette: string[];
}

export function initialChartChoice(): ChartChoice {
  return { type: "bar", palette: themeChartColors() };
}

export type ChartRecord = Record<string, TableValue>;

export interface ChartData {
  data: ChartRecord[];
  headers: string[];
}

export interface ChartAxes {
  xKey: string;
  yKeys: string[];
}

export function chartDataOf(table: ExtractedTable): ChartData {
  return { data: rowsToRecords(table.headers, table.rows), headers: table.headers };
}

const readsAsNumber = (v: TableValue | undefined) => typeof v === "number" || (typeof v === "string" && v.trim() !== "" && readNumber(v) !== null);

/** The axes a new table gets: its first header labels the X axis, every later header with a number is a series. */
export function chooseAxes({ data, headers }: ChartData): ChartAxes {
  if (headers.length === 0) return { xKey: "", yKeys: [] };
  const [xKey, ...rest] = headers;
  const yKeys = rest.filter((h, i) => rest.indexOf(h) === i && h !== xKey && data.some((r) => readsAsNumber(r[h])));
  return { xKey, yKeys };
}

/** The label column changed; it is no longer drawn as a series. */
export function withXKey(axes: ChartAxes, xKey: string): ChartAxes {
  return { xKey, yKeys: axes.yKeys.filter((k) => k !== xKey) };
}

/** A series box ticked (appended) or cleared (removed). */
export function withYKey(axes: ChartAxes, key: string, on: boolean): ChartAxes {
  if (on) return axes.yKeys.includes(key) ? axes : { ...axes, yKeys: [...axes.yKeys, key] };
  return { ...axes, yKeys: axes.yKeys.filter((k) => k !== key) };
}

/** The series values as the chart reads them: a number, or nothing (a gap) for anything else. */
export function seriesValue(v: TableValue | undefined): number | null {
  if (typeof v === "number") return Number.isFinite(v) ? v : null;
  if (typeof v === "string" && v.trim() !== "") return readNumber(v);
  return null;
}

export interface LinkedDocument {
  id: string;
  title: string;
}

export function linkDocument(wb: Workbook, doc: LinkedDocument): Workbook {
  return { ...wb, linkedDocId: doc.id, linkedDocTitle: doc.title };
}

// Both keys stay, as null: a present null is how a stored workbook reads as unlinked.
export function unlinkDocument(wb: Workbook): Workbook {
  return { ...wb, linkedDocId: null, linkedDocTitle: null };
}

/** The picker's entries from a `get_documents` answer; anything unreadable is left out. */
export function documentChoices(answer: unknown): LinkedDocument[] {
  if (!Array.isArray(answer)) return [];
  const out: LinkedDocument[] = [];
  for (const d of answer) {
    if (typeof d !== "object" || d === null) continue;
    const { id, title } = d as { id?: unknown; title?: unknown };
    if (typeof id === "string" && id !== "") out.push({ id, title: typeof title === "string" ? title : "" });
  }
  return out;
}
