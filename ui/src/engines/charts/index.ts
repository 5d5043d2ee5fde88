// Charts: the definition, its view and "Edit Chart" panel, the chart types
// and palettes, and a definition drawn as a picture for exported files (the
// charting library loads only when a picture is first drawn).
export { ChartView, type ChartViewProps } from "./ChartView";
export { ChartEditorPanel, type ChartEditorPanelProps } from "./ChartEditorPanel";
export { chartColumns, chartXKey, chartYKey, type ChartCell, type ChartConfig, type ChartRow } from "./chartConfig";
export { CHART_TYPES, type ChartType } from "./chartTypes";
export { useRootTheme } from "./useRootTheme";
export { CHART_PALETTES, themeChartColors, isPaletteChosen, seriesColor, type ChartPalette } from "./palettes";
export { renderChartPng, readChartConfig } from "./chartImage";
