// One chart definition as the interface shows and edits it. The backend's
// chart definition (type, title, name/value rows, xKey, yKey) is a valid
// value; the other fields are the editor's own.

/** A cell: a number, or a text (the empty text for an empty cell). */
export type ChartCell = number | string;

/** One data row: column name → cell. The columns are the first row's keys, in order. */
export type ChartRow = Record<string, ChartCell>;

export interface ChartConfig {
  /** "bar", "line", "pie", "area" or "scatter"; anything else draws as bars. */
  type: string;
  title?: string;
  data: ChartRow[];
  /** The category (x) column; absent: the first column. */
  xKey?: string;
  /** The one plotted column; absent: the second column. */
  yKey?: string;
  xLabel?: string;
  yLabel?: string;
  showLegend?: boolean;
  /** Series colours; absent or empty: the theme palette at drawing time. */
  colors?: string[];
}

const isRow = (row: unknown): row is ChartRow => typeof row === "object" && row !== null && !Array.isArray(row);

/** The rows of a definition; a definition from outside may hold anything in `data`. */
export function chartRows(config: ChartConfig): ChartRow[] {
  return Array.isArray(config.data) ? config.data : [];
}

/** The keys of the first row, in their order (none for an empty table). */
export function firstRowKeys(config: ChartConfig): string[] {
  const first = chartRows(config)[0];
  return isRow(first) ? Object.keys(first) : [];
}

const named = (key: unknown): key is string => typeof key === "string" && key !== "";

/** The category column: `xKey`, else the first key of the first row. */
export function chartXKey(config: ChartConfig): string | undefined {
  return named(config.xKey) ? config.xKey : firstRowKeys(config)[0];
}

/** The plotted column: `yKey`, else the second key of the first row. */
export function chartYKey(config: ChartConfig): string | undefined {
  return named(config.yKey) ? config.yKey : firstRowKeys(config)[1];
}

/** The table's columns: the first row's keys; an empty table shows the x and plotted keys. */
export function chartColumns(config: ChartConfig): string[] {
  const keys = firstRowKeys(config);
  if (keys.length > 0) return keys;
  const x = named(config.xKey) ? config.xKey : "name";
  const y = named(config.yKey) ? config.yKey : "value";
  return x === y ? [x] : [x, y];
}

/** One cell of a row; a row that is not a record, or a missing key, reads as empty. */
export function cellOf(row: unknown, column: string): unknown {
  return isRow(row) && Object.hasOwn(row, column) ? row[column] : "";
}
