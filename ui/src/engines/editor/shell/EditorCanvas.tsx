// The scrolling canvas with the zoomed pages. While a side panel is open
// the zoom fits a letter page into the canvas (again on every resize);
// when it closes the zoom the user chose comes back.
import { useEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { flushSync } from "react-dom";

import { DEFAULT_PAGE, pageDimensions } from "../format/page";
import { useZoom } from "./ZoomProvider";

const FIT_PAGE = pageDimensions(DEFAULT_PAGE);

const frame = (run: () => void): (() => void) => {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 0);
  return () => clearTimeout(id);
};

function useFitWhilePanelOpen(container: RefObject<HTMLDivElement | null>, panelOpen: boolean): void {
  const { fitTo, restore } = useZoom();
  useEffect(() => {
    const el = container.current;
    if (!panelOpen || !el) {
      restore();
      return;
    }
    const fit = () => fitTo({ width: el.clientWidth, height: el.clientHeight }, FIT_PAGE);
    // The container has its new size in the next frame.
    const cancel = frame(fit);
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(fit) : null;
    observer?.observe(el);
    return () => {
      cancel();
      observer?.disconnect();
    };
  }, [container, panelOpen, fitTo, restore]);
}

/** The box the pages are scaled in: the outer box takes the scaled size, so the canvas scrolls by it. */
function ZoomBox({ children }: { children: ReactNode }) {
  const { zoom } = useZoom();
  const inner = useRef<HTMLDivElement | null>(null);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  useEffect(() => {
    const el = inner.current;
    if (!el) return;
    const measure = () => setSize((old) => (old && old.width === el.offsetWidth && old.height === el.offsetHeight ? old : { width: el.offsetWidth, height: el.offsetHeight }));
    // The observer reports the first size once the pages are laid out for
    // their first frame (reading it here would lay out every page once more),
    // and the new size is drawn in that same frame.
    if (typeof ResizeObserver !== "function") return measure();
    const observer = new ResizeObserver(() => flushSync(measure));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return (
    <div className="lumrae-zoom-outer" style={size ? { width: size.width * zoom, height: size.height * zoom } : undefined}>
      <div ref={inner} className="lumrae-zoom-inner" style={{ transform: `scale(${zoom})` }}>
        {children}
      </div>
    </div>
  );
}

export function EditorCanvas({ panelOpen, children }: { panelOpen: boolean; children: ReactNode }) {
  const container = useRef<HTMLDivElement | null>(null);
  useFitWhilePanelOpen(container, panelOpen);
  return (
    <div ref={container} className={panelOpen ? "lumrae-canvas lumrae-canvas--panel" : "lumrae-canvas"}>
      <ZoomBox>{children}</ZoomBox>
    </div>
  );
}
