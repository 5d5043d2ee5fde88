// Chart colours and the picture renderers of charts and diagrams. The
// charting library and Mermaid load only when a picture is first drawn.
export { CHART_TYPES, type ChartType } from "./chartTypes";
export { useRootTheme } from "./useRootTheme";
export { CHART_PALETTES, themeChartColors, isPaletteChosen, seriesColor, type ChartPalette } from "./palettes";
export { loadImage, rasterizeSvg, rasterScale, svgBlobUrl, SVG_BLOB_TYPE } from "./rasterize";
export { renderChartPng, readChartConfig, type ChartConfig } from "./chartImage";
export { renderMermaidSvg, renderMermaidPng } from "./mermaidImages";
