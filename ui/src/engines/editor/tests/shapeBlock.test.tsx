// @vitest-environment jsdom
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { ShapeNode } from "../blocks/shape/shapeNode";
import { createShapeNode } from "../blocks/shape/shapeNode";
import { mountDoc, storedBlock, storedFormOf, storedParagraph } from "./fixtures/blockDoc";

const svg = () => document.querySelector(".editor-shape svg") as SVGSVGElement;
const frame = () => document.querySelector(".block-frame") as HTMLElement;
const shapeOf = (children: { type: string; payload?: Record<string, unknown> }[]) => children.find((c) => c.type === "shape-block")?.payload;

describe("shape block", () => {
  it("draws a stored shape without fields as the default rounded rectangle, placed freely", () => {
    mountDoc(storedBlock("shape-block", {}));
    expect(screen.getByText("Shape · rounded-rect")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Style" })).toBeTruthy();
    // Not measured yet (no layout in this test): the view box of 320 × 200.
    expect(svg().getAttribute("viewBox")).toBe("0 0 320 200");
    expect(svg().getAttribute("preserveAspectRatio")).toBe("none");
    const rect = svg().querySelector("rect") as SVGRectElement;
    expect([rect.getAttribute("x"), rect.getAttribute("width"), rect.getAttribute("rx"), rect.getAttribute("fill"), rect.getAttribute("stroke")]).toEqual(["0", "320", "8", "#E7AC1E", "none"]);
    expect(rect.getAttribute("vector-effect")).toBe("non-scaling-stroke");
    expect(frame().getAttribute("data-block-layout")).toBe("free");
    expect([frame().style.position, frame().style.left, frame().style.top, frame().style.width]).toEqual(["absolute", "60px", "60px", "320px"]);
  });

  it.each([
    ["a circle", { kind: "circle" }, "circle", "1 / 1"],
    ["a line", { kind: "line", stroke: "#ff0000", strokeWidth: 3 }, "line", "6 / 1"],
    ["a callout", { kind: "callout" }, "path", "1 / 0.45"],
    ["an unknown kind", { kind: "ellipse" }, null, "1 / 0.45"],
  ])("draws %s", (_case, payload, element, ratio) => {
    mountDoc(storedBlock("shape-block", payload));
    const drawn = svg().firstElementChild;
    expect(drawn?.tagName ?? null).toBe(element);
    expect((document.querySelector(".editor-shape__canvas") as HTMLElement).style.aspectRatio).toBe(ratio);
  });

  it.each([
    ["the default fill", "#E7AC1E", "rgb(255, 255, 255)"],
    ["a white fill", "#ffffff", "rgb(26, 26, 26)"],
  ])("labels a callout with %s readably", (_case, fill, colour) => {
    mountDoc(storedBlock("shape-block", { kind: "callout", fill }));
    expect(screen.getByText("Callout", { selector: ".editor-shape__callout-label" }).style.color).toBe(colour);
  });

  it("writes the whole working copy on every style change, and the drawing follows", async () => {
    const { last } = mountDoc(storedParagraph("Intro"), storedBlock("shape-block", { opacity: 0.5 }));
    fireEvent.click(screen.getByRole("button", { name: "Style" }));
    expect(screen.getByRole("button", { name: "Done" })).toBeTruthy();
    const type = screen.getByLabelText("Type") as HTMLSelectElement;
    expect([...type.options].map((o) => o.textContent)).toEqual(["Rounded rectangle", "Rectangle", "Circle", "Line", "Callout"]);
    // A transparent outline shows as black in its chooser.
    expect((screen.getByLabelText("Stroke") as HTMLInputElement).value).toBe("#000000");
    expect((screen.getByLabelText("Fill") as HTMLInputElement).value).toBe("#e7ac1e");

    fireEvent.change(type, { target: { value: "circle" } });
    await waitFor(() => expect(shapeOf(last())).toEqual({ ...ShapeNode.spec.defaults(), opacity: 0.5, kind: "circle" }));
    expect(svg().querySelector("circle")).toBeTruthy();
    expect(screen.getByText("Shape · circle")).toBeTruthy();

    fireEvent.change(screen.getByLabelText("Fill"), { target: { value: "#3366ff" } });
    fireEvent.change(screen.getByLabelText("Stroke"), { target: { value: "#112233" } });
    fireEvent.change(screen.getByLabelText("Stroke width"), { target: { value: "4" } });
    fireEvent.change(screen.getByLabelText("Opacity"), { target: { value: "0.75" } });
    await waitFor(() => expect(shapeOf(last())).toMatchObject({ kind: "circle", fill: "#3366ff", stroke: "#112233", strokeWidth: 4, opacity: 0.75 }));
    const circle = svg().querySelector("circle") as SVGCircleElement;
    expect([circle.getAttribute("fill"), circle.getAttribute("stroke"), circle.getAttribute("stroke-width"), circle.getAttribute("r")]).toEqual(["#3366ff", "#112233", "4", "98"]);
    expect(svg().getAttribute("opacity")).toBe("0.75");

    // An emptied number field stores 0.
    fireEvent.change(screen.getByLabelText("Radius"), { target: { value: "" } });
    await waitFor(() => expect(shapeOf(last())?.cornerRadius).toBe(0));
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(screen.queryByLabelText("Type")).toBeNull();
    expect(last()[0]).toMatchObject({ type: "paragraph" });
  });

  it.each([
    ["the \"Delete shape\" button", () => {
      fireEvent.click(screen.getByRole("button", { name: "Style" }));
      fireEvent.click(screen.getByRole("button", { name: "Delete shape" }));
    }],
    ["the frame's remove button", () => {
      fireEvent.mouseEnter(frame());
      fireEvent.click(screen.getByRole("button", { name: "Remove block" }));
    }],
  ])("is removed by %s", async (_case, remove) => {
    const { last } = mountDoc(storedParagraph("Keep"), storedBlock("shape-block", {}));
    remove();
    await waitFor(() => expect(last().map((c) => c.type)).toEqual(["paragraph"]));
    expect(document.querySelector(".editor-shape")).toBeNull();
  });
});

describe("shape block in its frame", () => {
  it("writes only the placement fields it keeps, and offers no layering", async () => {
    const { last } = mountDoc(storedBlock("shape-block", { kind: "rect" }));
    fireEvent.mouseEnter(frame());
    const toolbar = screen.getByRole("toolbar");
    expect(within(toolbar).queryByTitle("Bring to front")).toBeNull();
    fireEvent.click(within(toolbar).getByText("Wrap ←"));
    await waitFor(() => expect(shapeOf(last())).toMatchObject({ layout: "wrap-left", width: 320, freePosition: null }));
    expect(shapeOf(last())).not.toHaveProperty("zIndex");
    expect(shapeOf(last())?.kind).toBe("rect");
    expect(frame().style.float).toBe("left");
  });

  it("keeps the border chosen in the frame's picker", async () => {
    const { last } = mountDoc(storedBlock("shape-block", {}));
    fireEvent.mouseEnter(frame());
    fireEvent.click(screen.getByRole("button", { name: /^Heavy/ }));
    await waitFor(() => expect(shapeOf(last())?.border).toEqual({ width: 3, style: "solid", color: "#C98A00" }));
    expect((document.querySelector(".block-frame__content") as HTMLElement).style.border).toBe("3px solid rgb(201, 138, 0)");
    fireEvent.click(screen.getByRole("button", { name: "None" }));
    await waitFor(() => expect(shapeOf(last())?.border).toBeNull());
  });

  it.each([
    ["far right stops at 700 px", 1000, 700],
    ["far left stops at 140 px", -1000, 140],
    ["a little right widens by the movement", 30, 350],
  ])("dragging a resize handle %s", async (_case, dx, width) => {
    const { last } = mountDoc(storedBlock("shape-block", { width: 320 }));
    const handle = document.querySelector(".block-frame__handle--right") as HTMLElement;
    fireEvent.mouseDown(handle, { clientX: 500, button: 0 });
    fireEvent.mouseMove(window, { clientX: 500 + dx });
    fireEvent.mouseUp(window);
    await waitFor(() => expect(shapeOf(last())?.width).toBe(width));
  });
});

describe("createShapeNode", () => {
  it.each([
    ["the insert panel's kind alone", { kind: "line" }, { ...ShapeNode.spec.defaults(), kind: "line" }],
    ["nothing", {}, ShapeNode.spec.defaults()],
    ["several fields", { kind: "circle", fill: "#000000", width: 200 }, { ...ShapeNode.spec.defaults(), kind: "circle", fill: "#000000", width: 200 }],
  ])("lays %s over the defaults", (_case, fields, payload) => {
    expect(storedFormOf(() => createShapeNode(fields))).toEqual({ type: "shape-block", version: 1, payload });
  });
});
