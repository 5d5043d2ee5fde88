// A chart the tool described: its title and type over a placeholder. The
// tool's text holds no data points, so no chart is drawn.
import { BarChart3 } from "lucide-react";
import { useState } from "react";

import { parseChartResult } from "../toolResults";
import { ChartCardFrame } from "./ChartCardFrame";

export function ChartCard({ content }: { content: string }) {
  const [{ title, type }] = useState(() => parseChartResult(content));
  return (
    <ChartCardFrame icon={BarChart3} title={title} type={type}>
      <div className="chart-card__body">
        <div className="chart-card__placeholder">
          <BarChart3 size={40} aria-hidden="true" className="chart-card__placeholder-icon" />
          <div className="chart-card__placeholder-title">{title}</div>
          <div className="chart-card__placeholder-type">{type} chart</div>
        </div>
      </div>
    </ChartCardFrame>
  );
}
