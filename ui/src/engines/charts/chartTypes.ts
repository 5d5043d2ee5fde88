// The five chart kinds, in the order every chart type picker shows them.

export type ChartType = "bar" | "line" | "pie" | "area" | "scatter";

export const CHART_TYPES: readonly { type: ChartType; label: string }[] = [
  { type: "bar", label: "Bar" },
  { type: "line", label: "Line" },
  { type: "pie", label: "Pie" },
  { type: "area", label: "Area" },
  { type: "scatter", label: "Scatter" },
];
