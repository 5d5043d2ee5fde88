// Which palette a chart's colours came from, and the colours a palette button stores.
import { CHART_PALETTES, themeChartColors } from "./palettes";
import type { ChartConfig } from "./chartConfig";

const stored = (config: ChartConfig): string[] => (Array.isArray(config.colors) ? config.colors : []);

/** The colours a chart is drawn in: its own, else the theme's as they are now. */
export function drawingColors(config: ChartConfig): string[] {
  const own = stored(config).filter((c) => typeof c === "string" && c !== "");
  return own.length > 0 ? own : themeChartColors();
}

/** The colours choosing a palette stores: a copy, the theme's read now. */
export function paletteColors(name: string): string[] {
  if (name === "theme") return themeChartColors();
  return [...(CHART_PALETTES.find((p) => p.name === name)?.colors ?? [])];
}

/**
 * The palette to mark: "theme" without stored colours; else the palette
 * whose colours are exactly the stored ones, else the first whose first
 * colour is the first stored one; else none. (The exact match comes first
 * because the theme's fallback colours and "gold" share their first colour.)
 */
export function activePaletteName(config: ChartConfig): string | null {
  const colors = stored(config);
  if (colors.length === 0) return "theme";
  const same = (p: readonly string[]) => p.length === colors.length && p.every((c, i) => c === colors[i]);
  const exact = CHART_PALETTES.find((p) => same(p.colors));
  if (exact) return exact.name;
  return CHART_PALETTES.find((p) => p.colors[0] === colors[0])?.name ?? null;
}
