// The chart view and the "Edit Chart" panel over one chart definition.
export { ChartView, type ChartViewProps } from "./ChartView";
export { ChartEditorPanel, type ChartEditorPanelProps } from "./ChartEditorPanel";
export { chartColumns, chartXKey, chartYKey, type ChartCell, type ChartConfig, type ChartRow } from "./chartConfig";
