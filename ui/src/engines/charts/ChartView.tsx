// One chart definition drawn to fill its box. The charting library loads
// with the first view shown; an empty chart needs no library at all.
import { lazy, Suspense, type CSSProperties } from "react";

import { useRootTheme } from "./useRootTheme";
import type { ChartConfig } from "./chartConfig";
import { chartDrawingOf, isEmptyChart } from "./drawing";
import "./chartEditor.css";

const ChartDrawing = lazy(() => import("./ChartDrawing"));

export interface ChartViewProps {
  config: ChartConfig;
  className?: string;
  style?: CSSProperties;
}

export function ChartView({ config, className, style }: ChartViewProps) {
  // The theme palette is read at drawing time, so a theme change draws again.
  useRootTheme();
  const title = typeof config.title === "string" ? config.title : "";
  const box = className ? `chart-view ${className}` : "chart-view";

  if (isEmptyChart(config)) {
    return (
      <div className={box} style={style}>
        <p className="chart-view__empty">{title || "Empty chart"}</p>
      </div>
    );
  }
  return (
    <div className={box} style={style}>
      {title && <h3 className="chart-view__title">{title}</h3>}
      <div className="chart-view__plot">
        <Suspense fallback={<p className="chart-view__loading">Loading chart…</p>}>
          <ChartDrawing drawing={chartDrawingOf(config)} />
        </Suspense>
      </div>
    </div>
  );
}
