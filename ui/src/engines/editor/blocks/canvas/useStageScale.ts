// The drawing scale of a stage: its measured width over the canvas width,
// measured again whenever the stage changes size. Before the stage has a
// width (not yet laid out) the surface is drawn at its own size.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";

import { drawnZoomOf } from "../frame/drag";

export function useStageScale(stage: RefObject<HTMLElement | null>, canvasWidth: number): number {
  const [width, setWidth] = useState(0);
  const measured = useRef(0);
  useLayoutEffect(() => {
    const el = stage.current;
    if (!el) return;
    const measure = () => {
      // The stage's own width: a zoom of the pages around it scales the stage with them.
      const w = el.getBoundingClientRect().width / drawnZoomOf(el);
      if (w !== measured.current) {
        measured.current = w;
        setWidth(w);
      }
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(measure);
    watch.observe(el);
    return () => watch.disconnect();
  }, [stage]);
  return width > 0 && canvasWidth > 0 ? width / canvasWidth : 1;
}
