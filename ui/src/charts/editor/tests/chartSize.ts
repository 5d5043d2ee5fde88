// The charting library measures its box with ResizeObserver and the box's
// bounding rectangle, neither of which jsdom provides: every chart box here
// is 600 × 400.
import { vi } from "vitest";

export const CHART_WIDTH = 600;
export const CHART_HEIGHT = 400;

export function sizeCharts(): () => void {
  class FixedResizeObserver {
    constructor(private readonly callback: ResizeObserverCallback) {}
    observe(target: Element) {
      const contentRect = { width: CHART_WIDTH, height: CHART_HEIGHT } as DOMRectReadOnly;
      this.callback([{ target, contentRect } as ResizeObserverEntry], this as unknown as ResizeObserver);
    }
    unobserve() {}
    disconnect() {}
  }
  vi.stubGlobal("ResizeObserver", FixedResizeObserver);
  const own = Element.prototype.getBoundingClientRect;
  // Only the library's own box is sized: texts keep jsdom's zero size, so no tick is dropped for overlapping.
  const rect = vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    if (!this.classList.contains("recharts-responsive-container")) return own.call(this);
    return { x: 0, y: 0, top: 0, left: 0, right: CHART_WIDTH, bottom: CHART_HEIGHT, width: CHART_WIDTH, height: CHART_HEIGHT, toJSON: () => ({}) };
  });
  return () => {
    rect.mockRestore();
    vi.unstubAllGlobals();
  };
}
