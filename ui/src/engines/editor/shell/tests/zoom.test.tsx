// @vitest-environment jsdom
import { act, render, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";

import { fittedZoom, zoomPercent } from "../zoom";
import { useZoom, ZoomProvider, type ZoomApi } from "../ZoomProvider";

function zoomFrom(initialZoom: number) {
  const wrapper = ({ children }: { children: ReactNode }) => <ZoomProvider initialZoom={initialZoom}>{children}</ZoomProvider>;
  const { result } = renderHook(() => useZoom(), { wrapper });
  const run = (step: (z: ZoomApi) => void, times = 1) => {
    for (let i = 0; i < times; i++) act(() => step(result.current));
    return result.current;
  };
  return { current: () => result.current, run };
}

const LETTER = { width: 816, height: 1056 };

describe("the editor's zoom", () => {
  it.each([
    ["five steps in from 100%", 1, (z: ZoomApi) => z.zoomIn(), 5, "125%"],
    ["five steps out from 100%", 1, (z: ZoomApi) => z.zoomOut(), 5, "75%"],
    ["steps in never pass 200%", 1.9, (z: ZoomApi) => z.zoomIn(), 10, "200%"],
    ["steps out never pass 25%", 0.4, (z: ZoomApi) => z.zoomOut(), 10, "25%"],
    ["reset returns to 100%", 1.6, (z: ZoomApi) => z.reset(), 1, "100%"],
    ["a start outside the bounds is clamped", 5, () => {}, 0, "200%"],
    ["a zoom set outside the bounds is clamped", 1, (z: ZoomApi) => z.setZoom(0.01), 1, "25%"],
  ])("%s", (_name, start, step, times, shown) => {
    const zoom = zoomFrom(start);
    expect(zoomPercent(zoom.run(step, times).zoom)).toBe(shown);
  });

  it.each([
    ["a wide and tall canvas: never above 100%", { width: 2000, height: 2000 }, 1],
    ["a narrow canvas: never below 90%", { width: 300, height: 400 }, 0.9],
    ["in between: the page fits", { width: 816 * 0.95 + 16, height: 1056 + 16 }, 0.95],
    ["a canvas without width: no fit", { width: 0, height: 900 }, null],
    ["a page without height: no fit", { width: 900, height: 900 }, null],
  ])("fits %s", (name, container, expected) => {
    const page = name.includes("without height") ? { width: 816, height: 0 } : LETTER;
    const fit = fittedZoom(container, page);
    if (expected === null) expect(fit).toBeNull();
    else expect(fit).toBeCloseTo(expected, 6);
  });

  it("fits without forgetting the user's zoom, and restores it, not the fitted one", () => {
    const zoom = zoomFrom(0.9);
    zoom.run((z) => z.zoomIn(), 4);
    expect(zoomPercent(zoom.current().zoom)).toBe("110%");
    const fitted = zoom.run((z) => z.fitTo({ width: 2000, height: 2000 }, LETTER));
    expect(fitted).toMatchObject({ zoom: 1, fitted: true });
    expect(zoom.run((z) => z.restore())).toMatchObject({ zoom: 1.1, fitted: false });
  });

  it("ignores a fit to sizes of zero, keeping what it showed", () => {
    const zoom = zoomFrom(1.3);
    expect(zoom.run((z) => z.fitTo({ width: 0, height: 0 }, LETTER))).toMatchObject({ zoom: 1.3, fitted: false });
  });

  it("a step after a fit starts from the fitted zoom and ends the fit", () => {
    const zoom = zoomFrom(1);
    zoom.run((z) => z.fitTo({ width: 300, height: 300 }, LETTER));
    expect(zoom.run((z) => z.zoomIn())).toMatchObject({ zoom: 0.95, fitted: false });
    expect(zoom.run((z) => z.restore())).toMatchObject({ zoom: 0.95 });
  });

  it("fails outside a provider with its own message", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Reader() {
      useZoom();
      return null;
    }
    expect(() => render(<Reader />)).toThrow("useZoom must be used inside <ZoomProvider>");
  });
});
