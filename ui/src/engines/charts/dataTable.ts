// Edits of a chart's data table. Each answers a whole new definition and
// leaves the one it was given untouched.
import { cellValueOf } from "./cellValue";
import { chartColumns, chartRows, chartXKey, chartYKey, type ChartConfig, type ChartRow } from "./chartConfig";

const copyRow = (row: unknown): ChartRow => (typeof row === "object" && row !== null && !Array.isArray(row) ? { ...(row as ChartRow) } : {});

const emptyRow = (columns: readonly string[]): ChartRow => Object.fromEntries(columns.map((c) => [c, ""]));

// New columns go at the end, empty; a row that already holds such a key keeps its value.
function withColumns(row: unknown, names: readonly string[]): ChartRow {
  const next = copyRow(row);
  for (const n of names) if (!Object.hasOwn(next, n)) next[n] = "";
  return next;
}

/** "series" and the column count, or the next count when that name is taken (two columns never share a key). */
export function newColumnName(columns: readonly string[]): string {
  for (let n = columns.length; ; n++) {
    const name = `series${n}`;
    if (!columns.includes(name)) return name;
  }
}

/** The cell at (row, column) set from the typed text. */
export function editCell(config: ChartConfig, row: number, column: string, text: string): ChartConfig {
  const rows = chartRows(config);
  if (row < 0 || row >= rows.length) return config;
  const data = [...rows];
  data[row] = { ...copyRow(rows[row]), [column]: cellValueOf(text) };
  return { ...config, data };
}

/** A row of empty texts appended. */
export function addRow(config: ChartConfig): ChartConfig {
  return { ...config, data: [...chartRows(config), emptyRow(chartColumns(config))] };
}

/** A new empty column at the end of every row; a table without rows has nowhere to put it. */
export function addColumn(config: ChartConfig): ChartConfig {
  const rows = chartRows(config);
  if (rows.length === 0) return config;
  const name = newColumnName(chartColumns(config));
  return { ...config, data: rows.map((r) => withColumns(r, [name])) };
}

export function deleteRow(config: ChartConfig, row: number): ChartConfig {
  const rows = chartRows(config);
  if (row < 0 || row >= rows.length) return config;
  return { ...config, data: rows.filter((_, i) => i !== row) };
}

const renamedKey = (row: ChartRow, from: string, to: string): ChartRow =>
  Object.hasOwn(row, from) ? Object.fromEntries(Object.entries(row).map(([k, v]) => [k === from ? to : k, v])) : row;

/**
 * The column `from` named `to` (trimmed) in every row, in the same place,
 * with the x and plotted keys following it. An empty or unchanged name, or
 * one another column already has (the two would merge), changes nothing.
 */
export function renameColumn(config: ChartConfig, from: string, to: string): ChartConfig {
  const name = to.trim();
  const columns = chartColumns(config);
  if (name === "" || name === from || columns.includes(name) || !columns.includes(from)) return config;
  const next: ChartConfig = { ...config, data: chartRows(config).map((r) => renamedKey(copyRow(r), from, name)) };
  // An empty table shows the keys themselves (or their defaults) as its columns.
  if ((chartXKey(config) ?? columns[0]) === from) next.xKey = name;
  if ((chartYKey(config) ?? columns[1]) === from) next.yKey = name;
  return next;
}

/**
 * The clipboard text as a grid of cells, or null when it is one line
 * without a tab (an ordinary paste into the one cell).
 */
export function pastedGrid(text: string): string[][] | null {
  const lines = text.replace(/\r/g, "").split("\n").filter((l) => l !== "");
  const tabbed = lines.some((l) => l.includes("\t"));
  if (lines.length === 0 || (lines.length === 1 && !tabbed)) return null;
  return lines.map((l) => l.split(tabbed ? "\t" : ",").map((c) => c.trim()));
}

/**
 * The grid placed with its top-left cell at (row, column): columns are
 * added until there are as many as the widest line, rows are appended as
 * needed, and cells past the last column are dropped.
 */
export function pasteGrid(config: ChartConfig, row: number, column: string, grid: readonly (readonly string[])[]): ChartConfig {
  const columns = chartColumns(config);
  const start = columns.indexOf(column);
  if (start < 0 || row < 0) return config;
  const widest = Math.max(0, ...grid.map((l) => l.length));
  const added: string[] = [];
  while (columns.length < widest) {
    const name = newColumnName(columns);
    columns.push(name);
    added.push(name);
  }
  // Added columns go into every row: the first row's keys are the columns, so they must not drop out of view.
  const data = chartRows(config).map((r) => withColumns(r, added));
  while (data.length < row + grid.length) data.push(emptyRow(columns));
  grid.forEach((line, i) => {
    const target = data[row + i];
    line.forEach((cell, j) => {
      const key = columns[start + j];
      if (key !== undefined) target[key] = cellValueOf(cell);
    });
  });
  const next: ChartConfig = { ...config, data };
  if (!config.xKey) next.xKey = columns[0];
  if (!config.yKey) next.yKey = columns[1] ?? columns[0];
  return next;
}
