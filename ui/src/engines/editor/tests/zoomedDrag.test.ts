// @vitest-environment jsdom
import { fireEvent } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { drawnZoomOf, startDrag } from "../blocks/frame/drag";

// A block inside pages drawn at `zoom`: the zoom box's layout width is 816, its on-screen width 816 × zoom.
function blockAt(zoom: number | null): HTMLElement {
  const block = document.createElement("div");
  if (zoom === null) {
    document.body.append(block);
    return block;
  }
  const box = document.createElement("div");
  box.className = "lumrae-zoom-inner";
  Object.defineProperty(box, "offsetWidth", { value: 816 });
  vi.spyOn(box, "getBoundingClientRect").mockReturnValue({ width: 816 * zoom } as DOMRect);
  box.append(block);
  document.body.append(box);
  return block;
}

afterEach(() => {
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("a drag on zoomed pages", () => {
  it.each([
    ["at 100%", 1, [60, -30]],
    ["at 50%", 0.5, [120, -60]],
    ["at 125%", 1.25, [48, -24]],
    ["outside a zoomed editor", null, [60, -30]],
  ])("moves by the screen movement over the zoom %s", (_name, zoom, expected) => {
    const block = blockAt(zoom);
    const moves: [number, number][] = [];
    startDrag({ clientX: 100, clientY: 100, currentTarget: block }, (dx, dy) => moves.push([dx, dy]));
    fireEvent.mouseMove(window, { clientX: 160, clientY: 70 });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 400, clientY: 400 });
    expect(moves).toEqual([expected]);
  });

  it("reads an unlaid zoom box as no zoom", () => {
    const box = document.createElement("div");
    box.className = "lumrae-zoom-inner";
    const inner = document.createElement("span");
    box.append(inner);
    document.body.append(box);
    expect(drawnZoomOf(inner)).toBe(1);
  });
});
