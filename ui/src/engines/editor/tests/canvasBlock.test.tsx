// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { EditorView } from "./fixtures/EditorView";

vi.mock("../../graphics/mermaid", () => ({ renderDiagram: () => new Promise(() => {}) }));

type Payload = Record<string, unknown>;
const canvasNode = (payload: Payload) => ({ type: "canvas-block", version: 1, payload });
const para = { type: "paragraph", version: 1, children: [] };
const docOf = (...children: unknown[]) =>
  JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "page", version: 1, page: {}, children: [...children, para] }] } });

function mount(payload: Payload) {
  const states: string[] = [];
  render(<EditorView initialState={docOf(canvasNode(payload))} onChange={(j) => states.push(j)} />);
  const blocks = () =>
    states.length === 0 ? [] : (JSON.parse(states[states.length - 1]).root.children[0].children as { type: string; payload: Payload }[]).filter((n) => n.type === "canvas-block");
  const stored = () => blocks()[0]?.payload ?? {};
  const storedCanvas = () => JSON.parse(String(stored().content));
  return { states, blocks, stored, storedCanvas };
}

const rect = { id: "rect-a", type: "rect", x: 100, y: 50, width: 200, height: 120, rotation: 0, opacity: 1, zIndex: 4, fill: "#ff7a1a" };
const text = { id: "text-a", type: "text", x: 10, y: 300, width: 320, height: 60, rotation: 0, opacity: 1, zIndex: 2, text: "Hello", fontSize: 24, fontWeight: "400", fontStyle: "normal", textAlign: "left", color: "#1a1a1a" };
const star = { id: "star-a", type: "star", x: 5, y: 5, width: 30, height: 30, points: 5, zIndex: 9 };
const stored = (...elements: object[]) => JSON.stringify({ width: 816, height: 1056, backgroundColor: "#ffffff", theme: "mine", elements });

const elementEl = (id: string) => document.querySelector(`[data-element-id="${id}"]`) as HTMLElement;
const status = () => (document.querySelector(".canvas-block__status span") as HTMLElement).textContent;
const insert = (label: string) => {
  fireEvent.click(screen.getByTitle("Insert element"));
  fireEvent.click(screen.getByRole("menuitem", { name: label }));
};
const press = (el: HTMLElement, x = 0, y = 0) => fireEvent.mouseDown(el, { button: 0, clientX: x, clientY: y });

afterEach(() => vi.restoreAllMocks());

describe("drawing a stored canvas", () => {
  it("draws an empty poster as a 1080 × 1440 white surface with no elements", () => {
    mount({ content: "", preset: "poster" });
    const block = document.querySelector("[data-canvas-block=true]") as HTMLElement;
    expect(block.tagName).toBe("SPAN");
    const stage = document.querySelector(".canvas-stage") as HTMLElement;
    expect(stage.style.aspectRatio).toBe("1080 / 1440");
    expect(stage.style.backgroundColor).toBe("rgb(255, 255, 255)");
    expect(screen.getByText("Insert elements from the toolbar above")).toBeTruthy();
    expect(status()).toBe("1080 × 1440 · 0 elements");
    expect(document.querySelector(".canvas-block__count")!.textContent).toBe("0 elements");
  });

  it("draws each element at its box, turned, faded and stacked, and counts them", () => {
    mount({ content: stored(rect, { ...text, rotation: 15, opacity: 0.5 }, star), preset: "flyer" });
    expect(elementEl("rect-a").style).toMatchObject({ left: "100px", top: "50px", width: "200px", height: "120px", zIndex: "4" });
    expect(elementEl("text-a").style).toMatchObject({ transform: "rotate(15deg)", opacity: "0.5" });
    expect(elementEl("text-a").textContent).toBe("Hello");
    expect(elementEl("star-a").textContent).toBe("star");
    expect(status()).toBe("816 × 1056 · 3 elements");
  });

  it.each([
    ["a remote picture", "https://tracker.example/pixel.png", false],
    ["a script address", "javascript:alert(1)", false],
    ["an inline picture", "data:image/png;base64,iVBORw==", true],
  ])("%s loads only when it is kept in the document", (_what, src, loads) => {
    mount({ content: stored({ id: "image-a", type: "image", x: 0, y: 0, width: 50, height: 50, src }) });
    const img = elementEl("image-a").querySelector("img");
    expect(img !== null).toBe(loads);
    if (!loads) expect(elementEl("image-a").textContent).toBe("Image");
  });

  it("draws text from the document as text", () => {
    mount({ content: stored({ ...text, text: '<img src=x onerror="alert(1)">' }) });
    expect(elementEl("text-a").querySelector("img")).toBeNull();
    expect(elementEl("text-a").textContent).toBe('<img src=x onerror="alert(1)">');
  });

  it("draws at most 500 elements of a huge stored canvas and keeps all of them on the next change", async () => {
    const many = Array.from({ length: 3000 }, (_, i) => ({ ...rect, id: `r${i}` }));
    const { storedCanvas } = mount({ content: stored(...many) });
    expect(document.querySelectorAll(".canvas-el")).toHaveLength(500);
    expect(status()).toBe("816 × 1056 · 3000 elements");
    insert("Circle");
    await waitFor(() => expect(storedCanvas().elements).toHaveLength(3001));
  });

  it("keeps stored entries it cannot draw on its next change", async () => {
    const { storedCanvas } = mount({ content: JSON.stringify({ width: 816, height: 1056, backgroundColor: "#ffffff", elements: ["old note", rect, 7, null] }), preset: "flyer" });
    expect(status()).toBe("816 × 1056 · 1 element");
    insert("Circle");
    await waitFor(() => expect(storedCanvas().elements).toHaveLength(5));
    expect(storedCanvas().elements.slice(0, 4)).toEqual(["old note", rect, 7, null]);
    expect(storedCanvas().elements[4].type).toBe("circle");
  });
});

describe("changes are stored whole in the payload", () => {
  it("replaces content that is not JSON with the preset's canvas on the first change", async () => {
    const { stored: payload, storedCanvas } = mount({ content: "{oops", preset: "social", note: "kept" });
    expect(status()).toBe("1080 × 1080 · 0 elements");
    insert("Rectangle");
    await waitFor(() => expect(storedCanvas().elements).toHaveLength(1));
    expect(storedCanvas()).toMatchObject({ width: 1080, height: 1080, backgroundColor: "#ffffff" });
    expect(storedCanvas().elements[0]).toMatchObject({ type: "rect", x: 60, y: 60, width: 200, height: 120 });
    expect(payload()).toMatchObject({ preset: "social", note: "kept" });
  });

  it("moves a pressed element by the pointer's movement, raises it and keeps the other elements as stored", async () => {
    const { storedCanvas, stored: payload } = mount({ content: stored(rect, star), preset: "flyer" });
    press(elementEl("rect-a"), 10, 10);
    fireEvent.mouseMove(window, { clientX: 25, clientY: 18 });
    await waitFor(() => expect(storedCanvas().elements[0]).toMatchObject({ x: 115, y: 58 }));
    fireEvent.mouseMove(window, { clientX: 40, clientY: 30 });
    fireEvent.mouseUp(window);
    await waitFor(() => expect(storedCanvas().elements[0]).toMatchObject({ x: 130, y: 70, width: 200, height: 120, zIndex: 10 }));
    expect(storedCanvas().elements[1]).toEqual(star);
    expect(storedCanvas().theme).toBe("mine");
    expect(payload().preset).toBe("flyer");
    fireEvent.mouseMove(window, { clientX: 400, clientY: 400 });
    await act(async () => {});
    expect(storedCanvas().elements[0]).toMatchObject({ x: 130, y: 70 });
  });

  it("resizes from a handle of the selected element, divided by the drawing scale", async () => {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const width = this.classList.contains("canvas-stage") ? 408 : 0;
      return { x: 0, y: 0, left: 0, top: 0, right: width, bottom: 0, width, height: 0, toJSON: () => ({}) } as DOMRect;
    });
    const { storedCanvas } = mount({ content: stored({ ...rect, x: 80, y: 80 }) });
    expect((document.querySelector(".canvas-surface") as HTMLElement).style.transform).toBe("scale(0.5)");
    press(elementEl("rect-a"));
    fireEvent.mouseUp(window);
    press(elementEl("rect-a").querySelector('[data-handle="nw"]') as HTMLElement, 100, 100);
    fireEvent.mouseMove(window, { clientX: 125, clientY: 125 });
    fireEvent.mouseUp(window);
    await waitFor(() => expect(storedCanvas().elements[0]).toMatchObject({ x: 130, y: 130, width: 150, height: 70 }));
  });

  it("edits a text in place and stores it when the text area is left", async () => {
    const { storedCanvas } = mount({ content: stored(text) });
    fireEvent.doubleClick(elementEl("text-a"));
    const area = screen.getByRole("textbox", { name: "Text" }) as HTMLTextAreaElement;
    expect(document.activeElement).toBe(area);
    fireEvent.change(area, { target: { value: "Grand opening" } });
    fireEvent.keyDown(area, { key: "Backspace" });
    fireEvent.blur(area);
    await waitFor(() => expect(storedCanvas().elements[0].text).toBe("Grand opening"));
    expect(screen.queryByRole("textbox", { name: "Text" })).toBeNull();
  });

  it("formats the selected text from the format bar", async () => {
    const { storedCanvas } = mount({ content: stored(text) });
    press(elementEl("text-a"));
    fireEvent.mouseUp(window);
    const bar = screen.getByRole("toolbar", { name: "Text format" });
    fireEvent.click(within(bar).getByTitle("Bold"));
    await waitFor(() => expect(storedCanvas().elements[0].fontWeight).toBe("700"));
    expect(within(bar).getByTitle("Bold").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(within(bar).getByTitle("Bold"));
    fireEvent.click(within(bar).getByTitle("Italic"));
    fireEvent.click(within(bar).getByTitle("Align center"));
    fireEvent.change(within(bar).getByTitle("Font size"), { target: { value: "48" } });
    fireEvent.change(within(bar).getByTitle("Font family"), { target: { value: "serif" } });
    fireEvent.click(within(bar).getByTitle("Text color"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Blue" }));
    await waitFor(() =>
      expect(storedCanvas().elements[0]).toMatchObject({ fontWeight: "400", fontStyle: "italic", textAlign: "center", fontSize: 48, fontFamily: "serif", color: "#3b82f6", text: "Hello", x: 10 }),
    );
  });

  it("converts the selected element to text and deletes it from the toolbar", async () => {
    const { storedCanvas } = mount({ content: stored({ ...rect, type: "line", height: 20 }) });
    press(elementEl("rect-a"));
    fireEvent.mouseUp(window);
    fireEvent.click(screen.getByTitle("Convert to text"));
    await waitFor(() => expect(storedCanvas().elements[0]).toMatchObject({ type: "text", x: 100, y: 50, width: 200, height: 40 }));
    expect((screen.getByTitle("Convert to text") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByTitle("Delete selected"));
    await waitFor(() => expect(storedCanvas().elements).toEqual([]));
  });

  it("sets the background from the swatch when nothing is selected", async () => {
    const { storedCanvas } = mount({ content: stored(rect) });
    fireEvent.click(screen.getByRole("button", { name: "Background color" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Cream" }));
    await waitFor(() => expect(storedCanvas().backgroundColor).toBe("#fef3c7"));
    expect(storedCanvas().elements[0]).toEqual(rect);
  });

  it("inserts a chosen picture as an image element and clears the chooser", async () => {
    const { storedCanvas } = mount({ content: "" });
    const input = screen.getByTestId("canvas-image-input") as HTMLInputElement;
    const opened = vi.spyOn(input, "click");
    insert("Image");
    expect(opened).toHaveBeenCalledTimes(1);
    expect(input.accept).toBe("image/*");
    fireEvent.change(input, { target: { files: [new File([new Uint8Array([137, 80])], "a.png", { type: "image/png" })] } });
    await waitFor(() => expect(storedCanvas().elements[0]).toMatchObject({ type: "image", src: "data:image/png;base64,iVA=", width: 320, height: 220 }));
    expect(input.value).toBe("");
    expect(document.querySelector(".canvas-block__type")!.textContent).toBe("image");
  });

  it("inserts every kind of the menu in order", async () => {
    const { storedCanvas } = mount({ content: "" });
    fireEvent.click(screen.getByTitle("Insert element"));
    expect(screen.getAllByRole("menuitem").map((m) => m.textContent)).toEqual(["Text", "Rectangle", "Circle", "Line", "Image", "Chart", "Flowchart"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Flowchart" }));
    insert("Chart");
    await waitFor(() => expect(storedCanvas().elements.map((e: { type: string }) => e.type)).toEqual(["diagram", "chart"]));
    expect(screen.getByText("Rendering diagram…")).toBeTruthy();
    expect(status()).toBe("816 × 1056 · 2 elements");
  });
});

describe("keys and removal", () => {
  it.each(["Delete", "Backspace"])("%s removes the selected element", async (key) => {
    const { storedCanvas } = mount({ content: stored(rect, star) });
    press(elementEl("rect-a"));
    fireEvent.mouseUp(window);
    const down = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(down));
    expect(down.defaultPrevented).toBe(true);
    await waitFor(() => expect(storedCanvas().elements).toEqual([star]));
  });

  it("keeps the element when the key is typed into a field, or after a press outside the canvas", async () => {
    const { storedCanvas } = mount({ content: stored(rect) });
    press(elementEl("rect-a"));
    fireEvent.mouseUp(window);
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    fireEvent.keyDown(field, { key: "Backspace" });
    field.remove();
    fireEvent.mouseDown(document.body);
    fireEvent.keyDown(document.body, { key: "Delete" });
    await act(async () => {});
    expect(storedCanvas().elements).toEqual([{ ...rect, zIndex: 5 }]);
  });

  it("clears the selection with a press on the empty stage", () => {
    mount({ content: stored(rect) });
    press(elementEl("rect-a"));
    fireEvent.mouseUp(window);
    expect(screen.getByTitle("Delete selected")).toBeTruthy();
    press(document.querySelector(".canvas-stage") as HTMLElement);
    expect(screen.queryByTitle("Delete selected")).toBeNull();
    expect(screen.getByRole("button", { name: "Background color" })).toBeTruthy();
  });

  it("removes the block with \"Remove canvas\"", async () => {
    const { blocks } = mount({ content: stored(rect) });
    fireEvent.click(screen.getByRole("button", { name: "Remove canvas" }));
    await waitFor(() => expect(document.querySelector(".canvas-block")).toBeNull());
    expect(blocks()).toEqual([]);
  });
});
