// The studio's live chart, drawn by the charting library (loaded with this
// module, apart from the page). Labels and names are the sheet's own text,
// drawn as text.
import { Area, AreaChart, Bar, BarChart, CartesianGrid, Cell, Legend, Line, LineChart, Pie, PieChart, ResponsiveContainer, Scatter, ScatterChart, Tooltip, XAxis, YAxis } from "recharts";

import { seriesColor } from "../../engines/charts";
import { seriesValue, type ChartRecord, type ChartType } from "./chartState";

export interface ChartPreviewProps {
  type: ChartType;
  data: ChartRecord[];
  xKey: string;
  yKeys: string[];
  palette: string[];
}

const MARGIN = { top: 20, right: 20, bottom: 20, left: 40 };
const TICK = { fill: "var(--text-dim)", fontSize: 11 };
const TOOLTIP = {
  contentStyle: { background: "var(--surface-elevated)", border: "1px solid var(--border)", borderRadius: 8, fontSize: 12, color: "var(--text-primary)" },
  labelStyle: { color: "var(--text-primary)" },
};
const LEGEND = { wrapperStyle: { fontSize: 11 } };

// Keys are plain field names (a header may hold a dot); series values read as numbers or leave a gap.
const label = (key: string) => (r: ChartRecord) => r[key];
const series = (key: string) => (r: ChartRecord) => seriesValue(r[key]);

function percentLabel({ name, percent }: { name?: unknown; percent?: number }): string {
  return `${String(name ?? "")} ${((percent ?? 0) * 100).toFixed(0)}%`;
}

export default function ChartPreview({ type, data, xKey, yKeys, palette }: ChartPreviewProps) {
  const grid = <CartesianGrid strokeDasharray="3 3" stroke="rgba(255,255,255,0.06)" />;
  const x = <XAxis dataKey={label(xKey)} name={xKey} tick={TICK} stroke="var(--text-dim)" />;
  const y = <YAxis tick={TICK} stroke="var(--text-dim)" />;
  const common = { data, margin: MARGIN };
  let chart;
  switch (type) {
    case "line":
      chart = (
        <LineChart {...common}>
          {grid}
          {x}
          {y}
          <Tooltip {...TOOLTIP} />
          <Legend {...LEGEND} />
          {yKeys.map((k, i) => (
            <Line key={`${i}:${k}`} type="monotone" dataKey={series(k)} name={k} stroke={seriesColor(palette, i)} strokeWidth={2} dot={{ r: 3 }} />
          ))}
        </LineChart>
      );
      break;
    case "area":
      chart = (
        <AreaChart {...common}>
          {grid}
          {x}
          {y}
          <Tooltip {...TOOLTIP} />
          <Legend {...LEGEND} />
          {yKeys.map((k, i) => (
            <Area key={`${i}:${k}`} type="monotone" dataKey={series(k)} name={k} stroke={seriesColor(palette, i)} fill={seriesColor(palette, i)} fillOpacity={0.2} strokeWidth={2} />
          ))}
        </AreaChart>
      );
      break;
    case "scatter":
      chart = (
        <ScatterChart margin={MARGIN}>
          {grid}
          <XAxis dataKey={label(xKey)} name={xKey} tick={TICK} stroke="var(--text-dim)" />
          <YAxis dataKey={series(yKeys[0])} name={yKeys[0]} tick={TICK} stroke="var(--text-dim)" />
          <Tooltip {...TOOLTIP} />
          <Scatter data={data} fill={seriesColor(palette, 0)} />
        </ScatterChart>
      );
      break;
    case "pie":
      chart = (
        <PieChart margin={MARGIN}>
          <Pie data={data} dataKey={series(yKeys[0])} nameKey={label(xKey)} outerRadius={90} label={percentLabel} labelLine={false}>
            {data.map((_, i) => (
              <Cell key={i} fill={seriesColor(palette, i)} />
            ))}
          </Pie>
          <Tooltip {...TOOLTIP} />
          <Legend {...LEGEND} />
        </PieChart>
      );
      break;
    default:
      chart = (
        <BarChart {...common}>
          {grid}
          {x}
          {y}
          <Tooltip {...TOOLTIP} />
          <Legend {...LEGEND} />
          {yKeys.map((k, i) => (
            <Bar key={`${i}:${k}`} dataKey={series(k)} name={k} fill={seriesColor(palette, i)} radius={[3, 3, 0, 0]} maxBarSize={64} />
          ))}
        </BarChart>
      );
  }
  return (
    <ResponsiveContainer width="100%" height={240}>
      {chart}
    </ResponsiveContainer>
  );
}
