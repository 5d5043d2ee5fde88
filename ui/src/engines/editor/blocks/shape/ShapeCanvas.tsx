// The shape drawn over its measured area: the view box is the area's size
// in pixels, so the geometry is in pixels and the outline never scales.
import { useEffect, useRef, useState, type ReactNode } from "react";

import { areaAspectRatio, shapeDrawing, viewBoxSize, type AreaSize, type ShapeDrawing, type ShapeStyle } from "./geometry";

function useMeasuredSize(): [React.RefObject<HTMLDivElement | null>, AreaSize | null] {
  const area = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<AreaSize | null>(null);
  useEffect(() => {
    const el = area.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      const { width, height } = entry.contentRect;
      setSize((was) => (was && was.w === width && was.h === height ? was : { w: width, h: height }));
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return [area, size];
}

function Drawn({ drawing }: { drawing: ShapeDrawing }) {
  const { paint } = drawing;
  const common = {
    fill: paint.fill,
    stroke: paint.stroke,
    strokeWidth: paint.strokeWidth,
    strokeLinejoin: "round" as const,
    vectorEffect: "non-scaling-stroke" as const,
  };
  switch (drawing.tag) {
    case "rect":
      return <rect x={drawing.x} y={drawing.y} width={drawing.width} height={drawing.height} rx={drawing.rx} ry={drawing.rx} {...common} />;
    case "circle":
      return <circle cx={drawing.cx} cy={drawing.cy} r={drawing.r} {...common} />;
    case "line":
      return <line x1={drawing.x1} y1={drawing.y1} x2={drawing.x2} y2={drawing.y2} {...common} strokeLinecap="round" />;
    case "path":
      return <path d={drawing.d} {...common} />;
  }
}

/** The drawing area at its kind's aspect ratio; `children` lie over the shape. */
export function ShapeCanvas({ style, children }: { style: ShapeStyle; children?: ReactNode }) {
  const [area, measured] = useMeasuredSize();
  const size = viewBoxSize(measured);
  const drawing = shapeDrawing(style, size);
  return (
    <div ref={area} className="editor-shape__canvas" style={{ aspectRatio: areaAspectRatio(style.kind) }}>
      <svg
        width="100%"
        height="100%"
        viewBox={`0 0 ${size.w} ${size.h}`}
        preserveAspectRatio="none"
        opacity={style.opacity}
        aria-hidden
      >
        {drawing && <Drawn drawing={drawing} />}
      </svg>
      {children}
    </div>
  );
}
