// The chart itself, drawn by the charting library from its plan. This module
// is its own chunk: the library is fetched when the first chart view is shown.
import { Area, AreaChart, Bar, BarChart, CartesianGrid, Cell, Legend, Line, LineChart, Pie, PieChart, ResponsiveContainer, Scatter, ScatterChart, Tooltip, XAxis, YAxis } from "recharts";

import { chartPlanOf, type AxesPlan } from "./chartPlan";
import { fieldOf, type ChartDrawing as Drawing } from "./drawing";

const GRID = { strokeDasharray: "3 3", stroke: "var(--border-subtle)" };
const AXIS = { stroke: "var(--text-dim)", tick: { fill: "var(--text-dim)", fontSize: 11 } };
const AXIS_TITLE = { fill: "var(--text-dim)", fontSize: 11 };
const TOOLTIP = {
  contentStyle: { background: "var(--surface-raised)", border: "1px solid var(--border)", borderRadius: 6, color: "var(--text-primary)" },
  labelStyle: { color: "var(--text-primary)" },
  itemStyle: { color: "var(--text-primary)" },
};

function axesOf(axes: AxesPlan, legend: boolean) {
  return (
    <>
      <CartesianGrid {...GRID} />
      <XAxis
        dataKey={fieldOf(axes.xKey)}
        name={axes.xKey}
        {...AXIS}
        label={axes.xTitle ? { value: axes.xTitle, position: "insideBottom", offset: -2, ...AXIS_TITLE } : undefined}
      />
      <YAxis
        {...(axes.yKey !== null ? { dataKey: fieldOf(axes.yKey), name: axes.yKey } : {})}
        {...AXIS}
        label={axes.yTitle ? { value: axes.yTitle, angle: -90, position: "insideLeft", ...AXIS_TITLE } : undefined}
      />
      <Tooltip {...TOOLTIP} />
      {legend && <Legend />}
    </>
  );
}

export default function ChartDrawing({ drawing }: { drawing: Drawing }) {
  const { rows, series, axes, legend } = chartPlanOf(drawing);
  const y = fieldOf(series.yKey);
  let chart;
  switch (series.kind) {
    case "line":
      chart = (
        <LineChart data={rows}>
          {axes && axesOf(axes, legend)}
          <Line type={series.curve} dataKey={y} name={series.yKey} stroke={series.stroke} strokeWidth={series.strokeWidth} dot={series.dots} />
        </LineChart>
      );
      break;
    case "area":
      chart = (
        <AreaChart data={rows}>
          {axes && axesOf(axes, legend)}
          <Area type={series.curve} dataKey={y} name={series.yKey} stroke={series.stroke} fill={series.fill} />
        </AreaChart>
      );
      break;
    case "pie":
      chart = (
        <PieChart>
          <Pie data={rows} dataKey={y} nameKey={fieldOf(series.nameKey)} cx="50%" cy="50%" outerRadius={series.outerRadius} label={series.labels}>
            {series.sliceFills.map((fill, i) => (
              <Cell key={i} fill={fill} />
            ))}
          </Pie>
          <Tooltip {...TOOLTIP} />
          {legend && <Legend />}
        </PieChart>
      );
      break;
    case "scatter":
      chart = (
        <ScatterChart>
          {axes && axesOf(axes, legend)}
          <Scatter data={rows} fill={series.fill} />
        </ScatterChart>
      );
      break;
    default:
      chart = (
        <BarChart data={rows}>
          {axes && axesOf(axes, legend)}
          <Bar dataKey={y} name={series.yKey} fill={series.fill} radius={series.radius} />
        </BarChart>
      );
  }
  return (
    <ResponsiveContainer width="100%" height="100%">
      {chart}
    </ResponsiveContainer>
  );
}
