// The chart type buttons' 16 × 16 line drawings, in the current text colour.
import type { ChartType } from "./chartTypes";

const LINE = { fill: "none", stroke: "currentColor", strokeWidth: 1.5, strokeLinecap: "round", strokeLinejoin: "round" } as const;

function shapes(type: ChartType) {
  switch (type) {
    case "bar":
      return (
        <>
          <rect x="2" y="9" width="3" height="5" fill="currentColor" opacity="0.4" />
          <rect x="6.5" y="6" width="3" height="8" fill="currentColor" opacity="0.7" />
          <rect x="11" y="2" width="3" height="12" fill="currentColor" />
        </>
      );
    case "line":
      return (
        <>
          <polyline points="2,12 6,7 10,10 14,4" {...LINE} />
          <circle cx="6" cy="7" r="1.3" fill="currentColor" />
          <circle cx="10" cy="10" r="1.3" fill="currentColor" />
          <circle cx="14" cy="4" r="1.3" fill="currentColor" />
        </>
      );
    case "pie":
      return (
        <>
          <circle cx="8" cy="8" r="6" {...LINE} />
          <path d="M8 8 L8 2 A6 6 0 0 1 14 8 Z" fill="currentColor" opacity="0.6" />
        </>
      );
    case "area":
      return (
        <>
          <path d="M2 14 L2 10 L6 6 L10 9 L14 4 L14 14 Z" fill="currentColor" opacity="0.3" />
          <polyline points="2,10 6,6 10,9 14,4" {...LINE} />
        </>
      );
    case "scatter":
      return [
        [3, 12],
        [5, 7],
        [8, 10],
        [11, 5],
        [13, 9],
      ].map(([cx, cy]) => <circle key={`${cx}-${cy}`} cx={cx} cy={cy} r="1.5" fill="currentColor" />);
  }
}

export function ChartTypeIcon({ type }: { type: ChartType }) {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
      {shapes(type)}
    </svg>
  );
}
