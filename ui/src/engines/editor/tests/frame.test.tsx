// @vitest-environment jsdom
import { fireEvent, render, screen, within } from "@testing-library/react";
import { $getRoot, $isElementNode, createEditor, type LexicalNode } from "lexical";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";

import { BlockFrame, frameStyle } from "../blocks/frame/BlockFrame";
import { BorderPicker } from "../blocks/frame/BorderPicker";
import { layerZIndex } from "../blocks/frame/layer";
import { layeredZIndex, matchingPreset, placementOf, withLayout, type BlockBorder, type BlockPlacement } from "../blocks/frame/placement";
import { isTextField } from "../blocks/frame/useBlockSelection";
import { EDITOR_NODES } from "../editorNodes";

describe("the placement a payload gives", () => {
  it.each([
    ["nothing stored", {}, { layout: "inline", width: null, freePosition: null, border: null, zIndex: 5 }],
    ["the older layout \"block\"", { layout: "block", width: 300 }, { layout: "inline", width: 300, freePosition: null, border: null, zIndex: 5 }],
    [
      "every field",
      { layout: "free", width: 500, freePosition: { x: 10, y: 20 }, border: { width: 1, style: "solid", color: "#9CA3AF" }, zIndex: 9 },
      { layout: "free", width: 500, freePosition: { x: 10, y: 20 }, border: { width: 1, style: "solid", color: "#9CA3AF" }, zIndex: 9 },
    ],
    ["malformed fields", { layout: 3, width: "wide", freePosition: { x: "1", y: 2 }, border: "red", zIndex: null }, { layout: "inline", width: null, freePosition: null, border: null, zIndex: 5 }],
  ])("%s", (_name, payload, expected) => {
    expect(placementOf(payload as never)).toEqual(expected);
  });
});

describe("changing the layout", () => {
  const start = placementOf({});
  it("takes a block without placement to Free at (60, 60), 480 wide, and back to Wrap ← keeping 480 and no position", () => {
    const free = withLayout(start, "free");
    expect(free).toMatchObject({ layout: "free", freePosition: { x: 60, y: 60 }, width: 480 });
    expect(withLayout(free, "wrap-left")).toMatchObject({ layout: "wrap-left", width: 480, freePosition: null });
  });

  it.each([
    ["full-width to inline gives 480", { ...start, layout: "full-width" }, "inline", { width: 480, freePosition: null }],
    ["nothing to wrap-right gives 320", start, "wrap-right", { width: 320, freePosition: null }],
    ["free to full-width drops width and position", { ...start, layout: "free", width: 600, freePosition: { x: 5, y: 6 } }, "full-width", { width: null, freePosition: null }],
    ["free keeps a set position and width", { ...start, layout: "inline", width: 300, freePosition: { x: 7, y: 8 } }, "free", { width: 300, freePosition: { x: 7, y: 8 } }],
  ])("%s", (_name, from, layout, expected) => {
    expect(withLayout(from as BlockPlacement, layout)).toMatchObject({ layout, ...expected });
  });

  it.each([
    ["free", { layout: "free", width: null, freePosition: { x: 12, y: 34 }, zIndex: 7 }, { position: "absolute", left: 12, top: 34, width: 480, maxWidth: "100%", zIndex: 7 }],
    ["wrap-left", { layout: "wrap-left", width: 250 }, { float: "left", margin: "0 20px 12px 0", width: 250 }],
    ["wrap-right", { layout: "wrap-right", width: null }, { float: "right", margin: "0 0 12px 20px", width: 320 }],
    ["full-width", { layout: "full-width", width: 300 }, { width: "100%", margin: "16px 0" }],
    ["an unknown layout", { layout: "sideways", width: 410 }, { margin: "16px auto", width: 410, maxWidth: "100%" }],
    ["inline without width", { layout: "inline", width: null }, { margin: "16px auto", width: undefined }],
  ])("draws %s", (_name, p, expected) => {
    expect(frameStyle({ ...placementOf({}), ...(p as Partial<BlockPlacement>) })).toMatchObject(expected);
  });
});

// A frame whose placement lives in state, as a block's payload would.
function Framed({ initial, onDelete, onLayer, minWidth, maxWidth, log }: {
  initial: Partial<BlockPlacement>;
  onDelete?: () => void;
  onLayer?: (op: string) => void;
  minWidth?: number;
  maxWidth?: number;
  log?: BlockPlacement[];
}) {
  const [p, setP] = useState<BlockPlacement>({ ...placementOf({}), ...initial });
  return (
    <BlockFrame
      placement={p}
      onChange={(next) => {
        log?.push(next);
        setP(next);
      }}
      onDelete={onDelete}
      onLayer={onLayer}
      minWidth={minWidth}
      maxWidth={maxWidth}
    >
      <div data-testid="content">
        <input aria-label="Caption" />
      </div>
    </BlockFrame>
  );
}

const frameOf = () => document.querySelector(".block-frame") as HTMLElement;
const handles = () => document.querySelectorAll(".block-frame__handle");

describe("the frame", () => {
  it("has no resize handles in full-width and two elsewhere", () => {
    const { unmount } = render(<Framed initial={{ layout: "full-width" }} />);
    expect(frameOf().getAttribute("data-block-layout")).toBe("full-width");
    expect(frameOf().getAttribute("contenteditable")).toBe("false");
    expect(handles()).toHaveLength(0);
    unmount();
    render(<Framed initial={{ layout: "inline", width: 480 }} />);
    expect(handles()).toHaveLength(2);
  });

  it.each([
    ["the right handle 1000 px right", 1, 1000, undefined, undefined, 900],
    ["the left handle 1000 px right (moving right widens)", 0, 1000, undefined, undefined, 900],
    ["a handle far left", 1, -1000, undefined, undefined, 240],
    ["a shape's handle 1000 px right", 1, 1000, 140, 700, 700],
    ["a shape's handle far left", 0, -1000, 140, 700, 140],
    ["a handle 40 px left", 1, -40, undefined, undefined, 440],
  ])("clamps %s", (_name, which, dx, min, max, width) => {
    const log: BlockPlacement[] = [];
    render(<Framed initial={{ layout: "inline", width: 480 }} minWidth={min} maxWidth={max} log={log} />);
    fireEvent.mouseDown(handles()[which], { clientX: 500, clientY: 10 });
    fireEvent.mouseMove(window, { clientX: 500 + dx / 2, clientY: 10 });
    fireEvent.mouseMove(window, { clientX: 500 + dx, clientY: 10 });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 0, clientY: 10 });
    expect(log).toHaveLength(2);
    expect(log[1].width).toBe(width);
    expect(frameOf().style.width).toBe(`${width}px`);
  });

  it("moves a free block by the pointer's movement without snapping, and the move does not select it", () => {
    const log: BlockPlacement[] = [];
    render(<Framed initial={{ layout: "free", width: 300, freePosition: { x: 60, y: 60 } }} log={log} />);
    const content = document.querySelector(".block-frame__content") as HTMLElement;
    expect(content.style.cursor).toBe("move");
    fireEvent.mouseDown(content, { clientX: 100, clientY: 100 });
    fireEvent.mouseMove(window, { clientX: 93, clientY: 241 });
    fireEvent.mouseUp(window);
    expect(log.map((p) => p.freePosition)).toEqual([{ x: 53, y: 201 }]);
    expect(frameOf().hasAttribute("data-selected")).toBe(false);
  });

  it("leaves a press in the block's own field to the field, so a free block's inputs stay usable", () => {
    const log: BlockPlacement[] = [];
    render(<Framed initial={{ layout: "free", width: 300, freePosition: { x: 60, y: 60 } }} log={log} />);
    const field = screen.getByLabelText("Caption");
    const press = fireEvent.mouseDown(field, { clientX: 100, clientY: 100 });
    fireEvent.mouseMove(window, { clientX: 150, clientY: 150 });
    fireEvent.mouseUp(window);
    expect(press).toBe(true);
    expect(log).toEqual([]);
  });

  it("shows layer buttons only for a free block that layers, and ✕ only when it can be removed", () => {
    const onLayer = vi.fn();
    const onDelete = vi.fn();
    const { unmount } = render(<Framed initial={{ layout: "free" }} onLayer={onLayer} onDelete={onDelete} />);
    fireEvent.mouseEnter(frameOf());
    const layouts = () => within(screen.getByRole("group", { name: "Layout" })).getAllByRole("button");
    expect(layouts().map((b) => b.textContent)).toEqual(["Inline", "Wrap ←", "Wrap →", "Full", "Free"]);
    expect(layouts().map((b) => b.getAttribute("title"))).toEqual(Array(5).fill("Layout"));
    expect(screen.getByRole("button", { name: "Free" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByTitle("Bring to front"));
    fireEvent.click(screen.getByTitle("Send backward"));
    expect(onLayer.mock.calls).toEqual([["front"], ["backward"]]);
    fireEvent.mouseDown(screen.getByTitle("Remove block"));
    expect(frameOf().hasAttribute("data-selected")).toBe(false);
    fireEvent.click(screen.getByTitle("Remove block"));
    expect(onDelete).toHaveBeenCalledTimes(1);
    fireEvent.click(layouts()[0]);
    expect(screen.queryByTitle("Bring to front")).toBeNull();
    unmount();
    render(<Framed initial={{ layout: "free" }} />);
    fireEvent.mouseEnter(frameOf());
    expect(screen.queryByTitle("Bring to front")).toBeNull();
    expect(screen.queryByTitle("Remove block")).toBeNull();
    fireEvent.mouseLeave(frameOf());
    expect(screen.queryByRole("toolbar")).toBeNull();
  });
});

describe("selection", () => {
  it("removes a selected block with Backspace outside a field, but not with Backspace in its caption", () => {
    const onDelete = vi.fn();
    render(<Framed initial={{ layout: "inline" }} onDelete={onDelete} />);
    const caption = screen.getByLabelText("Caption");
    fireEvent.mouseDown(caption);
    caption.focus();
    expect(frameOf().hasAttribute("data-selected")).toBe(true);
    expect(fireEvent.keyDown(caption, { key: "Backspace" })).toBe(true);
    expect(onDelete).not.toHaveBeenCalled();
    caption.blur();
    expect(fireEvent.keyDown(document.body, { key: "Backspace" })).toBe(false);
    expect(onDelete).toHaveBeenCalledTimes(1);
  });

  it("deselects on Escape and on a press elsewhere, and keeps one block selected at a time", () => {
    const first = vi.fn();
    const second = vi.fn();
    render(
      <>
        <Framed initial={{ layout: "inline" }} onDelete={first} />
        <Framed initial={{ layout: "inline" }} onDelete={second} />
        <p>elsewhere</p>
      </>,
    );
    const [a, b] = Array.from(document.querySelectorAll(".block-frame")) as HTMLElement[];
    fireEvent.mouseDown(a);
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.keyDown(document.body, { key: "Delete" });
    expect(first).not.toHaveBeenCalled();
    fireEvent.mouseDown(a);
    fireEvent.mouseDown(screen.getByText("elsewhere"));
    fireEvent.keyDown(document.body, { key: "Delete" });
    expect(first).not.toHaveBeenCalled();
    fireEvent.mouseDown(a);
    fireEvent.mouseDown(b);
    expect(a.hasAttribute("data-selected")).toBe(false);
    expect(b.hasAttribute("data-selected")).toBe(true);
    fireEvent.keyDown(document.body, { key: "Delete" });
    expect([first.mock.calls.length, second.mock.calls.length]).toEqual([0, 1]);
  });

  it.each([
    ["a text input", () => document.createElement("input"), true],
    ["a checkbox", () => Object.assign(document.createElement("input"), { type: "checkbox" }), false],
    ["a text area", () => document.createElement("textarea"), true],
    ["a button", () => document.createElement("button"), false],
    ["the document's editor root", () => Object.assign(document.createElement("div"), { contentEditable: "true" }), false, true],
    ["another editable element", () => Object.assign(document.createElement("div"), { contentEditable: "true" }), true],
  ])("counts %s as a field: %s", (_name, make, expected, editorRoot = false) => {
    const el = make() as HTMLElement;
    if (editorRoot) el.setAttribute("data-lexical-editor", "true");
    document.body.append(el);
    // jsdom does not compute isContentEditable.
    if (el.contentEditable === "true") Object.defineProperty(el, "isContentEditable", { value: true });
    expect(isTextField(el)).toBe(expected);
    el.remove();
  });
});

describe("the border picker", () => {
  it.each([
    ["no border", null, "None"],
    ["a width-2 amber border", { width: 2, style: "solid", color: "#c98a00" }, null],
    ["Light in lower case", { width: 1, style: "solid", color: "#9ca3af" }, "Light"],
    ["Heavy", { width: 3, style: "solid", color: "#C98A00" }, "Heavy"],
    ["Light dashed", { width: 1, style: "dashed", color: "#9CA3AF" }, null],
  ])("matches %s to %s", (_name, border, preset) => {
    expect(matchingPreset(border as BlockBorder | null)).toBe(preset);
  });

  it("highlights the matching preset and fills the swatch when none matches", () => {
    const { rerender } = render(<BorderPicker border={{ width: 2, style: "solid", color: "#c98a00" }} onChange={() => {}} />);
    const pressed = () => screen.getAllByRole("button").filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.textContent);
    const swatch = () => screen.getByTitle("Custom border color");
    expect(pressed()).toEqual([]);
    expect(swatch().getAttribute("data-filled")).toBe("true");
    expect(swatch().style.background).toBe("rgb(201, 138, 0)");
    expect(swatch().textContent).toBe("");
    rerender(<BorderPicker border={{ width: 1, style: "solid", color: "#9ca3af" }} onChange={() => {}} />);
    expect(pressed()).toEqual(["Light"]);
    expect(swatch().textContent).toBe("🎨");
    expect(screen.getAllByRole("button").map((b) => b.title)).toEqual(["None", "Light (1px #9CA3AF)", "Heavy (3px #C98A00)"]);
  });

  it("removes the border with None, sets a preset, and sets width 2 for a custom colour", () => {
    const onChange = vi.fn();
    render(<BorderPicker border={null} onChange={onChange} />);
    const chooser = screen.getByLabelText("Custom border color") as HTMLInputElement;
    expect(chooser.value).toBe("#c98a00");
    fireEvent.click(screen.getByText("None"));
    fireEvent.click(screen.getByText("Heavy"));
    fireEvent.change(chooser, { target: { value: "#123456" } });
    expect(onChange.mock.calls).toEqual([[null], [{ width: 3, style: "solid", color: "#C98A00" }], [{ width: 2, style: "solid", color: "#123456" }]]);
  });
});

describe("layering", () => {
  it.each([
    ["front on the first of 5, 5, 7", "a", "front", 8],
    ["backward on the 7", "c", "backward", 4],
    ["back on the 7", "c", "back", 4],
    ["forward on the first 5 (the next is the second 5)", "a", "forward", 6],
    ["forward on the last", "c", "forward", 8],
    ["backward on the first", "a", "backward", 4],
    ["a block that is not free keeps its value", "z", "front", 11],
  ])("%s", (_name, key, op, z) => {
    const entries = [
      { key: "a", zIndex: 5 },
      { key: "c", zIndex: 7 },
      { key: "b", zIndex: 5 },
    ];
    expect(layeredZIndex(entries, key, op as never, 11)).toBe(z);
  });

  it("reads the free blocks anywhere in the document, in document order", () => {
    const chart = (payload: object) => ({ type: "chart-block", version: 1, payload });
    const free = (zIndex?: number) => ({ layout: "free", freePosition: { x: 1, y: 2 }, ...(zIndex === undefined ? {} : { zIndex }) });
    const paragraph = (...children: object[]) => ({ type: "paragraph", version: 1, children });
    const state = {
      root: {
        type: "root",
        version: 1,
        children: [
          { type: "page", version: 1, page: {}, children: [chart(free()), paragraph(chart(free(5))), chart({ layout: "inline", zIndex: 40 })] },
          chart(free(7)),
        ],
      },
    };
    const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
    editor.setEditorState(editor.parseEditorState(JSON.stringify(state)));
    // The chart blocks' keys in document order.
    const keys = editor.getEditorState().read(() => {
      const out: string[] = [];
      const walk = (node: LexicalNode) => {
        if (node.getType() === "chart-block") out.push(node.getKey());
        if ($isElementNode(node)) node.getChildren().forEach(walk);
      };
      walk($getRoot());
      return out;
    });
    expect(keys).toHaveLength(4);
    const zOf = (op: "front" | "back" | "forward" | "backward", i: number) => layerZIndex(editor, keys[i], op);
    const [first, , notFree, seven] = [0, 1, 2, 3];
    expect(zOf("front", first)).toBe(8);
    expect(zOf("backward", seven)).toBe(4);
    expect(zOf("front", notFree)).toBe(40);
  });
});
