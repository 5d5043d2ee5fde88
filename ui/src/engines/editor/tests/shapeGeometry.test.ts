import { describe, expect, it } from "vitest";

import {
  areaAspectRatio,
  calloutLabelColour,
  calloutPointer,
  colourInputValue,
  shapeDrawing,
  shapeStyleOf,
  viewBoxSize,
  type ShapeStyle,
} from "../blocks/shape/geometry";
import { typedNumber } from "../blocks/shape/ShapeStyleEditor";

const style = (fields: Partial<ShapeStyle>): ShapeStyle => ({ ...shapeStyleOf({}), ...fields });

describe("shape outline and inset", () => {
  it.each([
    // [case, stroke, strokeWidth, drawn outline, inset]
    ["a transparent outline draws none and insets nothing", "transparent", 5, "none", 0],
    ["an empty outline draws none and insets nothing", "", 5, "none", 0],
    ["a set outline of 4 insets by 2", "#112233", 4, "#112233", 2],
    ["a set outline of width 0 draws none", "#112233", 0, "none", 0],
  ])("%s", (_case, stroke, strokeWidth, drawnStroke, inset) => {
    const d = shapeDrawing(style({ kind: "rect", stroke, strokeWidth }), { w: 200, h: 100 });
    expect(d).toMatchObject({ tag: "rect", x: inset, y: inset, width: 200 - 2 * inset, height: 100 - 2 * inset, rx: 0 });
    expect(d?.paint).toEqual({ fill: "#E7AC1E", stroke: drawnStroke, strokeWidth: drawnStroke === "none" ? 0 : strokeWidth });
  });

  it("keeps the inset box from turning inside out when the outline is wider than the area", () => {
    const d = shapeDrawing(style({ kind: "rect", stroke: "#000000", strokeWidth: 20 }), { w: 12, h: 6 });
    expect(d).toMatchObject({ x: 10, y: 10, width: 0, height: 0 });
  });
});

describe("shape kinds", () => {
  it.each([
    ["rounded-rect, radius 500 in 320 × 144, is capped at 72", { kind: "rounded-rect", cornerRadius: 500 }, { w: 320, h: 144 }, { tag: "rect", rx: 72, width: 320, height: 144 }],
    ["rounded-rect keeps a small radius", { kind: "rounded-rect", cornerRadius: 8 }, { w: 320, h: 144 }, { tag: "rect", rx: 8 }],
    ["rounded-rect never takes a negative radius", { kind: "rounded-rect", cornerRadius: -4 }, { w: 320, h: 144 }, { tag: "rect", rx: 0 }],
    ["circle sits at the centre, half the shorter side", { kind: "circle" }, { w: 200, h: 120 }, { tag: "circle", cx: 100, cy: 60, r: 60 }],
    ["circle shrinks by half its outline", { kind: "circle", stroke: "#000000", strokeWidth: 6 }, { w: 200, h: 120 }, { tag: "circle", r: 57 }],
    ["circle radius never goes below 0", { kind: "circle", stroke: "#000000", strokeWidth: 50 }, { w: 20, h: 20 }, { tag: "circle", r: 0 }],
  ])("%s", (_case, fields, size, expected) => {
    expect(shapeDrawing(style(fields), size)).toMatchObject(expected);
  });

  it.each([
    ["no outline: 2 px in the fill colour", { fill: "#00ff00" }, "#00ff00", 2],
    ["a 3 px outline: 3 px in the outline colour", { fill: "#00ff00", stroke: "#ff0000", strokeWidth: 3 }, "#ff0000", 3],
    ["a transparent 3 px outline: the fill colour, 2 px", { fill: "#00ff00", stroke: "transparent", strokeWidth: 3 }, "#00ff00", 2],
    ["a 0.5 px outline is drawn at least 1 px", { fill: "#00ff00", stroke: "#ff0000", strokeWidth: 0.5 }, "#ff0000", 1],
  ])("a line with %s", (_case, fields, colour, width) => {
    const d = shapeDrawing(style({ kind: "line", ...fields }), { w: 300, h: 50 });
    expect(d).toEqual({ tag: "line", x1: 0, y1: 25, x2: 300, y2: 25, paint: { fill: "none", stroke: colour, strokeWidth: width } });
  });

  it.each([
    ["100 px wide: a pointer 8 px long", 100, 8],
    ["400 px wide: a pointer 10 px long (its limit)", 400, 10],
  ])("a callout %s", (_case, w, reach) => {
    expect(calloutPointer(w, 100).reach).toBe(reach);
    const d = shapeDrawing(style({ kind: "callout" }), { w, h: 100 });
    expect(d?.tag).toBe("path");
    expect((d as { d: string }).d).toContain(`L ${-reach} 50`);
  });

  it("draws a callout clockwise from the top-left corner with its pointer on the left", () => {
    const d = shapeDrawing(style({ kind: "callout", cornerRadius: 8 }), { w: 200, h: 100 });
    // t = min(0.22 h, 20) = 20, e = min(10, 0.08 w) = 10.
    expect((d as { d: string }).d).toBe(
      "M 8 0 H 192 A 8 8 0 0 1 200 8 V 92 A 8 8 0 0 1 192 100 H 8 A 8 8 0 0 1 0 92 V 70 L -10 50 L 0 30 V 8 A 8 8 0 0 1 8 0 Z",
    );
    expect(calloutPointer(200, 50).halfHeight).toBe(11);
  });

  it("draws nothing for a kind it does not know", () => {
    expect(shapeDrawing(style({ kind: "ellipse" }), { w: 100, h: 100 })).toBeNull();
  });
});

describe("drawing area and controls", () => {
  it.each([
    [null, { w: 320, h: 200 }],
    [{ w: 0, h: 0 }, { w: 1, h: 1 }],
    [{ w: 250.5, h: 90 }, { w: 250.5, h: 90 }],
  ])("measured %j gives a view box of %j", (measured, box) => {
    expect(viewBoxSize(measured)).toEqual(box);
  });

  it.each([
    ["circle", "1 / 1"],
    ["rect", "1 / 0.45"],
    ["callout", "1 / 0.45"],
    ["line", "6 / 1"],
  ])("the %s area has the ratio %s", (kind, ratio) => {
    expect(areaAspectRatio(kind)).toBe(ratio);
  });

  it.each([
    ["#ffffff", "#1a1a1a"],
    ["#FFFFFF", "#1a1a1a"],
    ["var(--editor-text)", "#1a1a1a"],
    ["#E7AC1E", "#ffffff"],
  ])("a callout filled %s labels in %s", (fill, colour) => {
    expect(calloutLabelColour(fill)).toBe(colour);
  });

  it.each([
    ["transparent", "#000000"],
    ["", "#000000"],
    ["#E7AC1E", "#e7ac1e"],
    ["#abc", "#aabbcc"],
    ["red", "#000000"],
  ])("the colour %j shows in a chooser as %s", (colour, shown) => {
    expect(colourInputValue(colour)).toBe(shown);
  });

  it.each([
    ["", 0],
    ["  ", 0],
    ["12", 12],
    ["0.35", 0.35],
    ["abc", 0],
  ])("the number field %j stores %s", (text, stored) => {
    expect(typedNumber(text)).toBe(stored);
  });

  it("reads odd stored style fields as the defaults", () => {
    expect(shapeStyleOf({ kind: 3, fill: null, strokeWidth: "5", opacity: "x" })).toEqual({
      kind: "rounded-rect", fill: "#E7AC1E", stroke: "transparent", strokeWidth: 0, cornerRadius: 8, opacity: 1,
    });
  });
});
