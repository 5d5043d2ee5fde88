// What the charting library is handed for one drawing: the series with its
// keys and colours, the axes and the legend. A plain value, so the mapping
// from a chart definition to what is drawn is checked without drawing;
// ChartDrawing only turns it into the library's elements.
import { seriesColor } from "./palettes";
import type { ChartRow } from "./chartConfig";
import type { ChartDrawing } from "./drawing";

export type SeriesPlan =
  | { kind: "bar"; yKey: string; fill: string; radius: [number, number, number, number] }
  | { kind: "line"; yKey: string; stroke: string; strokeWidth: number; dots: false; curve: "monotone" }
  | { kind: "area"; yKey: string; stroke: string; fill: string; curve: "monotone" }
  | { kind: "scatter"; yKey: string; fill: string }
  | { kind: "pie"; yKey: string; nameKey: string; sliceFills: string[]; outerRadius: string; labels: true };

export interface AxesPlan {
  xKey: string;
  /** Axis titles; a scatter chart draws none. */
  xTitle: string | null;
  yTitle: string | null;
  /** The y axis reads the plotted key itself (scatter); else it follows the series. */
  yKey: string | null;
}

export interface ChartPlan {
  rows: ChartRow[];
  series: SeriesPlan;
  /** None for a pie. */
  axes: AxesPlan | null;
  legend: boolean;
}

// The area's fill is its outline colour at about 20 % opacity.
const AREA_ALPHA = "33";

export function chartPlanOf(drawing: ChartDrawing): ChartPlan {
  const { type, rows, xKey, yKey, colors, xLabel, yLabel, showLegend } = drawing;
  const first = seriesColor(colors, 0);
  const titled: AxesPlan = { xKey, xTitle: xLabel || null, yTitle: yLabel || null, yKey: null };
  const plan = (series: SeriesPlan, axes: AxesPlan | null): ChartPlan => ({ rows, series, axes, legend: showLegend });
  switch (type) {
    case "line":
      return plan({ kind: "line", yKey, stroke: first, strokeWidth: 2, dots: false, curve: "monotone" }, titled);
    case "area":
      return plan({ kind: "area", yKey, stroke: first, fill: `${first}${AREA_ALPHA}`, curve: "monotone" }, titled);
    case "pie":
      return plan({ kind: "pie", yKey, nameKey: xKey, sliceFills: rows.map((_, i) => seriesColor(colors, i)), outerRadius: "80%", labels: true }, null);
    case "scatter":
      return plan({ kind: "scatter", yKey, fill: first }, { xKey, xTitle: null, yTitle: null, yKey });
    default:
      return plan({ kind: "bar", yKey, fill: first, radius: [4, 4, 0, 0] }, titled);
  }
}
