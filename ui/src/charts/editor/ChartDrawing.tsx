// The chart itself, drawn by the charting library. This module is its own
// chunk: the library is fetched when the first chart view is shown.
import { Area, AreaChart, Bar, BarChart, CartesianGrid, Cell, Legend, Line, LineChart, Pie, PieChart, ResponsiveContainer, Scatter, ScatterChart, Tooltip, XAxis, YAxis } from "recharts";

import { seriesColor } from "../../sheets";
import { fieldOf, type ChartDrawing as Drawing } from "./drawing";

const GRID = { strokeDasharray: "3 3", stroke: "var(--border-subtle)" };
const AXIS = { stroke: "var(--text-dim)", tick: { fill: "var(--text-dim)", fontSize: 11 } };
const AXIS_TITLE = { fill: "var(--text-dim)", fontSize: 11 };
const TOOLTIP = {
  contentStyle: { background: "var(--surface-raised)", border: "1px solid var(--border)", borderRadius: 6, color: "var(--text-primary)" },
  labelStyle: { color: "var(--text-primary)" },
  itemStyle: { color: "var(--text-primary)" },
};

export default function ChartDrawing({ drawing }: { drawing: Drawing }) {
  const { type, rows, xKey, yKey, colors, xLabel, yLabel, showLegend } = drawing;
  const first = seriesColor(colors, 0);
  const x = fieldOf(xKey);
  const y = fieldOf(yKey);
  const legend = showLegend ? <Legend /> : null;
  const tooltip = <Tooltip {...TOOLTIP} />;
  const axes = (
    <>
      <CartesianGrid {...GRID} />
      <XAxis dataKey={x} name={xKey} {...AXIS} label={xLabel ? { value: xLabel, position: "insideBottom", offset: -2, ...AXIS_TITLE } : undefined} />
      <YAxis {...AXIS} label={yLabel ? { value: yLabel, angle: -90, position: "insideLeft", ...AXIS_TITLE } : undefined} />
      {tooltip}
      {legend}
    </>
  );

  let chart;
  switch (type) {
    case "line":
      chart = (
        <LineChart data={rows}>
          {axes}
          <Line type="monotone" dataKey={y} name={yKey} stroke={first} strokeWidth={2} dot={false} />
        </LineChart>
      );
      break;
    case "area":
      chart = (
        <AreaChart data={rows}>
          {axes}
          <Area type="monotone" dataKey={y} name={yKey} stroke={first} fill={`${first}33`} />
        </AreaChart>
      );
      break;
    case "pie":
      chart = (
        <PieChart>
          <Pie data={rows} dataKey={y} nameKey={x} cx="50%" cy="50%" outerRadius="80%" label>
            {rows.map((_, i) => (
              <Cell key={i} fill={seriesColor(colors, i)} />
            ))}
          </Pie>
          {tooltip}
          {legend}
        </PieChart>
      );
      break;
    case "scatter":
      chart = (
        <ScatterChart>
          <CartesianGrid {...GRID} />
          <XAxis dataKey={x} name={xKey} {...AXIS} />
          <YAxis dataKey={y} name={yKey} {...AXIS} />
          {tooltip}
          {legend}
          <Scatter data={rows} fill={first} />
        </ScatterChart>
      );
      break;
    default:
      chart = (
        <BarChart data={rows}>
          {axes}
          <Bar dataKey={y} name={yKey} fill={first} radius={[4, 4, 0, 0]} />
        </BarChart>
      );
  }
  return (
    <ResponsiveContainer width="100%" height="100%">
      {chart}
    </ResponsiveContainer>
  );
}
