// A chart definition the model wrote is outside input: only the fields the
// chart editor knows are kept, each of its own type and within a size.
import type { ChartConfig, ChartRow } from ".";

export const MAX_MODEL_ROWS = 1000;
export const MAX_MODEL_COLUMNS = 50;
export const MAX_LABEL_CHARS = 200;

const label = (v: unknown): string | undefined => (typeof v === "string" ? v.slice(0, MAX_LABEL_CHARS) : undefined);

function boundRow(row: unknown): ChartRow | null {
  if (typeof row !== "object" || row === null || Array.isArray(row)) return null;
  const out: ChartRow = {};
  for (const [key, value] of Object.entries(row).slice(0, MAX_MODEL_COLUMNS)) {
    const cell = typeof value === "number" && Number.isFinite(value) ? value : typeof value === "string" ? value.slice(0, MAX_LABEL_CHARS) : "";
    Object.defineProperty(out, key.slice(0, MAX_LABEL_CHARS), { value: cell, writable: true, enumerable: true, configurable: true });
  }
  return out;
}

export function boundChartConfig(config: Readonly<Record<string, unknown>>): ChartConfig {
  const rows = Array.isArray(config.data) ? config.data : [];
  const out: ChartConfig = {
    type: label(config.type) ?? "bar",
    data: rows.slice(0, MAX_MODEL_ROWS).map(boundRow).filter((r): r is ChartRow => r !== null),
  };
  const title = label(config.title);
  if (title !== undefined) out.title = title;
  for (const key of ["xKey", "yKey", "xLabel", "yLabel"] as const) {
    const v = label(config[key]);
    if (v !== undefined) out[key] = v;
  }
  if (typeof config.showLegend === "boolean") out.showLegend = config.showLegend;
  if (Array.isArray(config.colors)) out.colors = config.colors.filter((c): c is string => typeof c === "string").slice(0, 32).map((c) => c.slice(0, 64));
  return out;
}
