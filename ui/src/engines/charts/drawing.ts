// What the chart view draws for a definition: the kind, the rows (capped),
// the two keys after their fallbacks and the colours.
import { CHART_TYPES, type ChartType } from "./chartTypes";
import { chartRows, chartXKey, chartYKey, type ChartConfig, type ChartRow } from "./chartConfig";
import { drawingColors } from "./chartColors";

// A definition may come from the model or a document with any number of
// rows; past this many only the first are drawn (the data itself is kept).
export const MAX_DRAWN_ROWS = 2000;

export interface ChartDrawing {
  type: ChartType;
  rows: ChartRow[];
  xKey: string;
  yKey: string;
  colors: string[];
  xLabel: string;
  yLabel: string;
  showLegend: boolean;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function chartTypeOf(type: unknown): ChartType {
  return CHART_TYPES.find((t) => t.type === type)?.type ?? "bar";
}

/** The rows that can be drawn: records only, the first `MAX_DRAWN_ROWS` of them. */
function drawnRows(config: ChartConfig): ChartRow[] {
  const out: ChartRow[] = [];
  for (const r of chartRows(config)) {
    if (out.length === MAX_DRAWN_ROWS) break;
    if (typeof r === "object" && r !== null && !Array.isArray(r)) out.push(r);
  }
  return out;
}

export function chartDrawingOf(config: ChartConfig): ChartDrawing {
  return {
    type: chartTypeOf(config.type),
    rows: drawnRows(config),
    xKey: chartXKey(config) ?? "",
    yKey: chartYKey(config) ?? "",
    colors: drawingColors(config),
    xLabel: text(config.xLabel),
    yLabel: text(config.yLabel),
    showLegend: config.showLegend === true,
  };
}

/** Empty data shows the title (or "Empty chart") in place of a chart. */
export function isEmptyChart(config: ChartConfig): boolean {
  return chartRows(config).length === 0;
}

/** A key read as a plain field name: a column named "a.b" is not a path. */
export const fieldOf = (key: string) => (row: ChartRow) => row[key];
