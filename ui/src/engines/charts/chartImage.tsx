// A chart definition drawn as a PNG for exported files: the charting
// library draws it off-screen at 600 × 400 without animation, and the SVG
// it drew is rasterised. The library and React's renderer load on first use.
import type { ReactElement } from "react";

import type { ChartConfig } from "./chartConfig";
import { rasterizeSvg, svgBlobUrl } from "../graphics/rasterize";

export type { ChartConfig };

const DEFAULT_COLORS = ["#ff7a1a", "#10b981", "#f59e0b", "#ef4444", "#8b5cf6", "#06b6d4"];
// A definition comes from documents and the model: past these it is refused.
export const MAX_CHART_JSON_CHARS = 1_000_000;
export const MAX_CHART_RECORDS = 10_000;
const WIDTH = 600;
const HEIGHT = 400;
// Drawing is not animated, so the picture is complete once the SVG stops
// changing; it is taken after this long at the latest.
const SETTLE_MS = 500;
const POLL_MS = 50;

interface ReadChart {
  type: string;
  data: Record<string, unknown>[];
  xKey: string;
  yKey: string;
  colors: string[];
}

/** The definition as the renderer reads it, or null when it cannot be drawn. */
export function readChartConfig(config: ChartConfig | string): ReadChart | null {
  let value: unknown = config;
  if (typeof config === "string") {
    if (config.length > MAX_CHART_JSON_CHARS) return null;
    try {
      value = JSON.parse(config);
    } catch {
      return null;
    }
  }
  if (typeof value !== "object" || value === null) return null;
  // Read as outside input: any field may be missing or of another type.
  const c = value as Partial<Record<keyof ChartConfig, unknown>>;
  if (!Array.isArray(c.data) || c.data.length > MAX_CHART_RECORDS) return null;
  const colors = Array.isArray(c.colors) && c.colors.length > 0 && c.colors.every((x) => typeof x === "string") ? c.colors : DEFAULT_COLORS;
  return {
    type: typeof c.type === "string" ? c.type : "bar",
    data: c.data.filter((r) => typeof r === "object" && r !== null),
    xKey: typeof c.xKey === "string" ? c.xKey : "name",
    yKey: typeof c.yKey === "string" ? c.yKey : "value",
    colors,
  };
}

type Recharts = typeof import("recharts");

// Keys are read as plain field names: a key with a dot is not a path.
const field = (key: string) => (r: Record<string, unknown>) => r[key] as number | string;

function chartElement(R: Recharts, c: ReadChart): ReactElement {
  const size = { width: WIDTH, height: HEIGHT };
  const first = c.colors[0];
  const x = field(c.xKey);
  const y = field(c.yKey);
  const axes = [
    <R.CartesianGrid key="grid" strokeDasharray="3 3" stroke="#eee" />,
    <R.XAxis key="x" dataKey={x} name={c.xKey} stroke="#666" tick={{ fontSize: 11 }} />,
    <R.YAxis key="y" stroke="#666" tick={{ fontSize: 11 }} />,
    <R.Tooltip key="tip" />,
  ];
  switch (c.type) {
    case "line":
      return (
        <R.LineChart {...size} data={c.data}>
          {axes}
          <R.Line type="monotone" dataKey={y} name={c.yKey} stroke={first} strokeWidth={2} isAnimationActive={false} />
        </R.LineChart>
      );
    case "pie":
      return (
        <R.PieChart {...size}>
          <R.Pie data={c.data} dataKey={y} nameKey={x} cx="50%" cy="50%" outerRadius={150} isAnimationActive={false}>
            {c.data.map((_, i) => (
              <R.Cell key={i} fill={c.colors[i % c.colors.length]} />
            ))}
          </R.Pie>
          <R.Tooltip />
        </R.PieChart>
      );
    case "area":
      return (
        <R.AreaChart {...size} data={c.data}>
          {axes}
          <R.Area type="monotone" dataKey={y} name={c.yKey} stroke={first} fill={`${first}33`} isAnimationActive={false} />
        </R.AreaChart>
      );
    case "scatter":
      return (
        <R.ScatterChart {...size}>
          <R.CartesianGrid strokeDasharray="3 3" stroke="#eee" />
          <R.XAxis dataKey={x} name={c.xKey} stroke="#666" tick={{ fontSize: 11 }} />
          <R.YAxis dataKey={y} name={c.yKey} stroke="#666" tick={{ fontSize: 11 }} />
          <R.Tooltip />
          <R.Scatter data={c.data} fill={first} isAnimationActive={false} />
        </R.ScatterChart>
      );
    default:
      return (
        <R.BarChart {...size} data={c.data}>
          {axes}
          <R.Bar dataKey={y} name={c.yKey} fill={first} isAnimationActive={false} />
        </R.BarChart>
      );
  }
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

// The container's SVG once it has stopped changing (or when the time is up).
async function settledSvg(container: HTMLElement): Promise<SVGSVGElement | null> {
  let last = "";
  for (let waited = 0; waited < SETTLE_MS; waited += POLL_MS) {
    await pause(POLL_MS);
    const svg = container.querySelector("svg");
    const now = svg ? svg.outerHTML : "";
    if (svg && now === last) return svg;
    last = now;
  }
  return container.querySelector("svg");
}

/** The chart as a PNG data URL (600 px drawn at the rasteriser's scale), or null on any failure. */
export async function renderChartPng(config: ChartConfig | string): Promise<string | null> {
  const chart = readChartConfig(config);
  if (!chart) return null;
  let container: HTMLDivElement | null = null;
  let root: { unmount(): void } | null = null;
  try {
    const [R, { createRoot }, { flushSync }] = await Promise.all([import("recharts"), import("react-dom/client"), import("react-dom")]);
    container = document.createElement("div");
    container.style.cssText = `position:absolute;left:-9999px;top:-9999px;width:${WIDTH}px;height:${HEIGHT}px`;
    document.body.appendChild(container);
    const mounted = createRoot(container);
    root = mounted;
    flushSync(() => mounted.render(chartElement(R, chart)));
    const svg = await settledSvg(container);
    if (!svg) return null;
    const text = new XMLSerializer().serializeToString(svg);
    return await rasterizeSvg(svgBlobUrl(text));
  } catch {
    return null;
  } finally {
    root?.unmount();
    container?.remove();
  }
}
