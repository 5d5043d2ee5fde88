import { describe, expect, it } from "vitest";

import {
  convertToText,
  insertElement,
  newCanvas,
  newCanvasElement,
  parseCanvas,
  raiseElement,
  resizedBox,
  serializeCanvas,
  type Canvas,
  type CanvasElement,
  type Handle,
} from "../blocks/canvas/model";

const el = (fields: Partial<CanvasElement> & { id: string; type: string }): CanvasElement =>
  ({ x: 0, y: 0, width: 10, height: 10, rotation: 0, opacity: 1, zIndex: 1, ...fields }) as CanvasElement;

describe("presets", () => {
  it.each([
    ["flyer", 816, 1056],
    ["poster", 1080, 1440],
    ["business_card", 1050, 600],
    ["postcard", 1200, 800],
    ["social", 1080, 1080],
    ["invite", 900, 1200],
    ["billboard", 816, 1056],
    ["toString", 816, 1056],
  ])("%s is a white %i × %i surface with no elements", (preset, width, height) => {
    expect(newCanvas(preset)).toEqual({ width, height, backgroundColor: "#ffffff", elements: [] });
  });
});

describe("reading a stored canvas", () => {
  const fallback = newCanvas("poster");
  it.each([
    ["text that is not JSON", "{not json"],
    ["a value without elements", '{"width":100,"height":100}'],
    ["elements that are not a list", '{"elements":{"a":1}}'],
    ["a list", "[]"],
    ["null", "null"],
  ])("%s counts as no canvas", (_what, text) => {
    expect(parseCanvas(text, fallback)).toBe(fallback);
  });

  it("keeps elements of unknown kinds and fields of other writers as they are", () => {
    const stored = {
      width: 500,
      height: 300,
      backgroundColor: "#000000",
      grid: { snap: 8 },
      elements: [
        { id: "star-1", type: "star", x: 5, y: 6, width: 7, height: 8, points: 5, zIndex: 3 },
        { id: "rect-1", type: "rect", x: 1, y: 2, width: 3, height: 4, fill: "#123456", rotation: 0, opacity: 1, zIndex: 1 },
      ],
    };
    const canvas = parseCanvas(JSON.stringify(stored), fallback);
    expect(JSON.parse(serializeCanvas(canvas))).toEqual(stored);
  });

  it("keeps entries that are not elements where they stood, through every change", () => {
    const rect = { id: "rect-1", type: "rect", x: 1, y: 2, width: 3, height: 4, rotation: 0, opacity: 1, zIndex: 1 };
    const star = { id: "star-1", type: "star", x: 5, y: 6, width: 7, height: 8, zIndex: 2 };
    const stored = { width: 500, height: 300, backgroundColor: "#fff", elements: [42, rect, "note", null, [1, 2], star, false] };
    const canvas = parseCanvas(JSON.stringify(stored), fallback);
    expect(canvas.elements.map((e) => e.id)).toEqual(["rect-1", "star-1"]);
    expect(JSON.parse(serializeCanvas(canvas))).toEqual(stored);
    const moved = raiseElement({ ...canvas, elements: canvas.elements.map((e) => (e.id === "rect-1" ? { ...e, x: 90 } : e)) }, "rect-1");
    expect(JSON.parse(serializeCanvas(moved)).elements).toEqual([42, { ...rect, x: 90, zIndex: 3 }, "note", null, [1, 2], star, false]);
    const [added] = insertElement(moved, "circle");
    expect(JSON.parse(serializeCanvas(added)).elements.filter((e: unknown) => typeof e !== "object" || e === null || Array.isArray(e))).toEqual([42, "note", null, [1, 2], false]);
  });

  it("gives elements without an id, or sharing one, a fresh id and changes nothing else", () => {
    const text = JSON.stringify({ elements: [{ id: "a", type: "rect", x: 1 }, { id: "a", type: "rect", x: 2 }, { type: "circle", x: 3 }] });
    const canvas = parseCanvas(text, fallback);
    const ids = canvas.elements.map((e) => e.id);
    expect(ids[0]).toBe("a");
    expect(new Set(ids).size).toBe(3);
    expect(ids[2]).toMatch(/^circle-[0-9a-z]+-\d+$/);
    expect(canvas.elements.map((e) => e.x)).toEqual([1, 2, 3]);
  });

  it.each([
    ["missing", {}, 1080, 1440],
    ["zero", { width: 0, height: 0 }, 1080, 1440],
    ["negative and text", { width: -5, height: "9" }, 1080, 1440],
    ["huge", { width: 1e12, height: 1e9 }, 20000, 20000],
  ])("a surface size that is %s is drawn at a usable size", (_what, size, width, height) => {
    const canvas = parseCanvas(JSON.stringify({ ...size, elements: [] }), fallback);
    expect([canvas.width, canvas.height]).toEqual([width, height]);
  });
});

describe("new elements", () => {
  it("take the page-wide counter and the time into their ids", () => {
    const a = newCanvasElement("rect");
    const b = newCanvasElement("text");
    expect(a.id).toMatch(/^rect-[0-9a-z]+-\d+$/);
    expect(b.id).toMatch(/^text-[0-9a-z]+-\d+$/);
    expect(Number(b.id.split("-")[2])).toBe(Number(a.id.split("-")[2]) + 1);
  });

  it.each([
    ["text", 320, 60, { text: "Double-click to edit", fontSize: 24, fontFamily: "sans-serif", fontWeight: "400", fontStyle: "normal", textAlign: "left", lineHeight: 1.4, color: "#1a1a1a" }],
    ["rect", 200, 120, { fill: "#ff7a1a" }],
    ["circle", 200, 200, { fill: "#ff7a1a" }],
    ["line", 240, 4, { stroke: "#1a1a1a", strokeWidth: 2 }],
    ["chart", 320, 220, { chart: { type: "bar", title: "Chart", data: [{ name: "A", value: 40 }, { name: "B", value: 70 }, { name: "C", value: 55 }], xKey: "name", yKey: "value" } }],
    ["diagram", 320, 220, { diagram: { code: "graph TD\n  A[Start] --> B[End]" } }],
  ] as const)("%s starts %i × %i at (80, 80)", (type, width, height, fields) => {
    expect(newCanvasElement(type)).toMatchObject({ type, x: 80, y: 80, width, height, rotation: 0, opacity: 1, zIndex: 1, ...fields });
  });

  it("takes the given position, size and picture over the defaults", () => {
    expect(newCanvasElement("image", { x: 5, y: 6, width: 7, height: 8, src: "data:image/png;base64,AA" })).toMatchObject({ x: 5, y: 6, width: 7, height: 8, src: "data:image/png;base64,AA" });
  });
});

describe("inserting", () => {
  it("steps three rectangles on a flyer down and right by 28 px", () => {
    let canvas = newCanvas("flyer");
    const at: number[][] = [];
    for (let i = 0; i < 3; i++) {
      const [next, e] = insertElement(canvas, "rect");
      canvas = next;
      at.push([e.x, e.y]);
    }
    expect(at).toEqual([[60, 60], [88, 88], [116, 116]]);
    expect(canvas.elements).toHaveLength(3);
  });

  it("keeps a chart on a business card with 40 elements 20 px inside the surface", () => {
    const canvas: Canvas = { ...newCanvas("business_card"), elements: Array.from({ length: 40 }, (_, i) => el({ id: `r${i}`, type: "rect" })) };
    const [, chart] = insertElement(canvas, "chart");
    expect([chart.x, chart.y]).toEqual([710, 360]);
  });

  it("never places an element left of or above 20 on a surface smaller than it", () => {
    const [, e] = insertElement({ ...newCanvas("flyer"), width: 100, height: 50 }, "text");
    expect([e.x, e.y]).toEqual([20, 20]);
  });
});

describe("resizing", () => {
  const start = { x: 80, y: 80, width: 200, height: 120 };
  it.each<[Handle, number, number, { x: number; y: number; width: number; height: number }]>([
    ["nw", 50, 50, { x: 130, y: 130, width: 150, height: 70 }],
    ["nw", 500, 500, { x: 260, y: 180, width: 20, height: 20 }],
    ["se", 30, -200, { x: 80, y: 80, width: 230, height: 20 }],
    ["e", -500, 40, { x: 80, y: 80, width: 20, height: 120 }],
    ["w", -40, 99, { x: 40, y: 80, width: 240, height: 120 }],
    ["n", 99, 110, { x: 80, y: 180, width: 200, height: 20 }],
    ["s", 99, 10, { x: 80, y: 80, width: 200, height: 130 }],
    ["ne", 10, 10, { x: 80, y: 90, width: 210, height: 110 }],
    ["sw", 10, 10, { x: 90, y: 80, width: 190, height: 130 }],
  ])("%s by (%i, %i) gives %j", (handle, dx, dy, box) => {
    expect(resizedBox(start, handle, dx, dy)).toEqual(box);
  });
});

describe("changing elements", () => {
  it("converts a 200 × 20 line to a 200 × 40 text box at the same place with a new id", () => {
    const line = el({ id: "line-1", type: "line", x: 33, y: 44, width: 200, height: 20, stroke: "#000000" });
    const other = el({ id: "rect-1", type: "rect" });
    const [canvas, text] = convertToText({ ...newCanvas("flyer"), elements: [other, line] }, "line-1");
    expect(text).toMatchObject({ type: "text", x: 33, y: 44, width: 200, height: 40, text: "Double-click to edit" });
    expect(text!.id).not.toBe("line-1");
    expect(canvas.elements.map((e) => e.id)).toEqual(["rect-1", text!.id]);
    expect(canvas.elements[1]).not.toHaveProperty("stroke");
  });

  it("raises a pressed element over the highest stack number, ignoring broken ones", () => {
    const canvas: Canvas = { ...newCanvas("flyer"), elements: [el({ id: "a", type: "rect", zIndex: 5 }), el({ id: "b", type: "rect", zIndex: 7 }), { ...el({ id: "c", type: "rect" }), zIndex: "9" as unknown as number }] };
    expect(raiseElement(canvas, "a").elements.map((e) => e.zIndex)).toEqual([8, 7, "9"]);
  });
});
