// What a chart block hands the chart view: the block shows the title in its
// own header, and a chart without colours of its own takes the block's
// colours rather than the theme palette.
import type { ChartConfig } from "../../../charts";

export const CHART_BLOCK_COLORS = ["#ff7a1a", "#ffb380", "#00d68f", "#f59e0b", "#ef4444", "#fb923c"];

export function hasChartData(config: ChartConfig): boolean {
  return Array.isArray(config.data) && config.data.length > 0;
}

export function blockChartOf(config: ChartConfig): ChartConfig {
  const own = Array.isArray(config.colors) ? config.colors.filter((c) => typeof c === "string" && c !== "") : [];
  return { ...config, title: "", colors: own.length > 0 ? own : CHART_BLOCK_COLORS };
}

export function chartTitleOf(config: ChartConfig): string {
  return typeof config.title === "string" && config.title !== "" ? config.title : "Chart";
}
