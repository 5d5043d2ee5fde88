// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { $getRoot, createEditor } from "lexical";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createImageNode } from "../blocks/image/createImageNode";
import { extensionOf, imageLayoutChange, imagePlacementStyle, pictureType } from "../blocks/image/picture";
import { EditorView } from "./fixtures/EditorView";
import { EDITOR_NODES } from "../editorNodes";
import { testBridge } from "../../../test/fakeBridge";

const image = (payload: object) => ({ type: "image-block", version: 1, payload });
const docOf = (...children: unknown[]) =>
  JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "page", version: 1, page: {}, children: [...children, { type: "paragraph", version: 1, children: [] }] }] } });

function mount(...children: unknown[]) {
  const states: string[] = [];
  render(<EditorView initialState={docOf(...children)} onChange={(j) => states.push(j)} />);
  const blocks = () =>
    states.length === 0 ? [] : (JSON.parse(states[states.length - 1]).root.children[0].children as { type: string; payload?: Record<string, unknown> }[]).filter((n) => n.type === "image-block");
  const stored = () => blocks()[0]?.payload ?? {};
  return { blocks, stored };
}

const blockEl = () => document.querySelector(".image-block") as HTMLElement;
const fileInput = () => document.querySelector("input[type=file]") as HTMLInputElement;
const choose = (file: File) => fireEvent.change(fileInput(), { target: { files: [file] } });
const png = (name: string) => new File([new Uint8Array([137, 80, 78, 71])], name, { type: "image/png" });

let created: string[];
let revoked: string[];
beforeEach(() => {
  created = [];
  revoked = [];
  URL.createObjectURL = vi.fn((blob: Blob) => {
    const url = `blob:test/${created.length}-${blob.type}`;
    created.push(url);
    return url;
  });
  URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
});
afterEach(() => vi.restoreAllMocks());

describe("the picture's file", () => {
  it.each([
    ["photo.JPG", "jpg"],
    ["archive.tar.GZ", "gz"],
    ["SNAPSHOT", "snapshot"],
    ["trailing.", "png"],
    ["", "png"],
  ])("%j is sent with the extension %j", (name, ext) => {
    expect(extensionOf(name)).toBe(ext);
  });

  it.each([
    ["/d/images/img_1.PNG", "image/png"],
    ["/d/images/img_1.jpeg", "image/jpeg"],
    ["/d/images/img_1.jpg", "image/jpeg"],
    ["/d/images/img_1.gif", "image/gif"],
    ["/d/images/img_1.webp", "image/webp"],
    ["/d/images/img_1.svg", "image/svg+xml"],
    ["/d/images.v2/img_1", "application/octet-stream"],
    ["C:\\images\\img_1.bmp", "application/octet-stream"],
  ])("%j is drawn as %s", (path, type) => {
    expect(pictureType(path)).toBe(type);
  });
});

describe("choosing a file", () => {
  it("saves a .JPG as jpg, keeps the saved id and path, and draws the file's bytes", async () => {
    const bridge = testBridge();
    bridge.on("save_image", () => ({ id: "img_7", path: "/d/images/img_7.jpg" }));
    bridge.on("read_image", () => [255, 216, 255]);
    const { stored } = mount(image({ layout: "inline", caption: "kept", width: 200 }));
    const empty = screen.getByRole("button", { name: /Click to add an image/ });
    const opened = vi.spyOn(fileInput(), "click");
    fireEvent.click(empty);
    expect(opened).toHaveBeenCalledTimes(1);
    expect(fileInput().accept).toBe("image/*");
    choose(new File(["abc"], "Holiday.JPG", { type: "image/jpeg" }));
    await waitFor(() => expect(stored().path).toBe("/d/images/img_7.jpg"));
    expect(bridge.callsOf("save_image")).toEqual([{ bytesBase64: "YWJj", extension: "jpg" }]);
    expect(stored()).toMatchObject({ src: "img_7", alt: "Holiday.JPG", caption: "kept", layout: "inline", width: 200 });
    expect(fileInput().value).toBe("");
    const img = await screen.findByAltText("Holiday.JPG");
    expect(img.getAttribute("src")).toBe("blob:test/0-image/jpeg");
    expect(bridge.callsOf("read_image")).toEqual([{ path: "/d/images/img_7.jpg" }]);
  });

  it("keeps a picture inline when the backend refuses a name without \".\"", async () => {
    const bridge = testBridge();
    bridge.on("save_image", (a) => {
      throw `unsupported extension: ${a.extension}`;
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { stored } = mount(image({ layout: "inline" }));
    choose(png("SNAPSHOT"));
    await waitFor(() => expect(stored().alt).toBe("SNAPSHOT"));
    expect(bridge.callsOf("save_image")[0].extension).toBe("snapshot");
    expect(stored()).toMatchObject({ path: null, src: "data:image/png;base64,iVBORw==" });
    expect(warn).toHaveBeenCalled();
    expect(screen.getByAltText("SNAPSHOT").getAttribute("src")).toBe("data:image/png;base64,iVBORw==");
    expect(bridge.callsOf("read_image")).toHaveLength(0);
  });

  it("replaces a picture from the toolbar's ↻", async () => {
    const bridge = testBridge();
    bridge.on("save_image", () => ({ id: "img_2", path: "/d/images/img_2.png" }));
    bridge.on("read_image", () => [1]);
    const { stored } = mount(image({ layout: "inline", src: "data:image/png;base64,AAAA", alt: "old" }));
    fireEvent.mouseEnter(blockEl());
    const opened = vi.spyOn(fileInput(), "click");
    fireEvent.click(screen.getByTitle("Replace"));
    expect(opened).toHaveBeenCalledTimes(1);
    choose(png("new.png"));
    await waitFor(() => expect(stored()).toMatchObject({ src: "img_2", path: "/d/images/img_2.png", alt: "new.png" }));
  });
});

describe("drawing a saved picture", () => {
  it("draws src when the file cannot be read", async () => {
    const bridge = testBridge();
    bridge.on("read_image", () => {
      throw "path escapes images dir";
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    mount(image({ layout: "inline", src: "data:image/png;base64,AAAA", alt: "fallback", path: "/elsewhere/x.png" }));
    await waitFor(() => expect(screen.getByAltText("fallback").getAttribute("src")).toBe("data:image/png;base64,AAAA"));
    expect(error).toHaveBeenCalled();
  });

  it("draws nothing while reading, and releases each object URL when the block goes away", async () => {
    const bridge = testBridge();
    let answer: (bytes: number[]) => void = () => {};
    bridge.on("read_image", () => new Promise((resolve) => (answer = resolve)));
    render(<EditorView initialState={docOf(image({ layout: "inline", src: "img_1", alt: "a", path: "/d/images/img_1.gif" }))} onChange={() => {}} />);
    await waitFor(() => expect(bridge.callsOf("read_image")).toHaveLength(1));
    expect(document.querySelector(".image-block img")).toBeNull();
    await act(async () => answer([71, 73, 70]));
    expect(screen.getByAltText("a").getAttribute("src")).toBe("blob:test/0-image/gif");
    fireEvent.mouseEnter(blockEl());
    fireEvent.click(screen.getByTitle("Remove"));
    await waitFor(() => expect(document.querySelector(".image-block")).toBeNull());
    expect(revoked).toEqual(["blob:test/0-image/gif"]);
  });
});

describe("layouts", () => {
  it("frees a never-freed picture at (60, 60), keeps its position through Inline and returns to it", async () => {
    const { stored } = mount(image({ layout: "inline", src: "data:image/png;base64,AAAA", freePosition: null, width: 250 }));
    const pick = (title: string) => {
      fireEvent.mouseEnter(blockEl());
      fireEvent.click(screen.getByRole("button", { name: `Image layout: ${title}` }));
    };
    pick("Free position");
    await waitFor(() => expect(stored()).toMatchObject({ layout: "free", freePosition: { x: 60, y: 60 }, width: 250 }));
    const picture = document.querySelector(".image-block__picture") as HTMLElement;
    expect(picture.style.cursor).toBe("move");
    fireEvent.mouseDown(picture, { clientX: 10, clientY: 10 });
    fireEvent.mouseMove(window, { clientX: 110, clientY: 40 });
    fireEvent.mouseUp(window);
    await waitFor(() => expect(stored().freePosition).toEqual({ x: 160, y: 90 }));
    expect(blockEl().style.left).toBe("160px");
    pick("Inline");
    await waitFor(() => expect(stored()).toMatchObject({ layout: "inline", freePosition: { x: 160, y: 90 }, width: 250 }));
    pick("Free position");
    await waitFor(() => expect(stored().layout).toBe("free"));
    expect(stored().freePosition).toEqual({ x: 160, y: 90 });
    expect(blockEl().style.top).toBe("90px");
  });

  it("drops the width in Full, so Inline then draws it as wide as the text", async () => {
    const { stored } = mount(image({ layout: "inline", src: "data:image/png;base64,AAAA", width: 320 }));
    fireEvent.mouseEnter(blockEl());
    fireEvent.click(screen.getByRole("button", { name: "Image layout: Full width" }));
    await waitFor(() => expect(stored()).toMatchObject({ layout: "full-width", width: null }));
    fireEvent.click(screen.getByRole("button", { name: "Image layout: Inline" }));
    await waitFor(() => expect(stored().layout).toBe("inline"));
    expect(stored().width).toBeNull();
    expect(blockEl().style.width).toBe("");
    expect(blockEl().getAttribute("data-layout")).toBe("inline");
  });

  it.each([
    ["free without a position", { layout: "free", freePosition: null, width: null }, { position: "absolute", left: 40, top: 40, width: 320, zIndex: 5 }],
    ["wrap-left", { layout: "wrap-left", width: 200 }, { float: "left", margin: "0 20px 12px 0", width: 200, maxWidth: "100%" }],
    ["wrap-right without width", { layout: "wrap-right", width: null }, { float: "right", margin: "0 0 12px 20px", width: undefined }],
    ["an empty layout", { layout: "", width: 300 }, { margin: "16px auto", width: 300, clear: "none" }],
  ])("places %s", (_name, payload, expected) => {
    expect(imagePlacementStyle(payload as never)).toMatchObject(expected);
  });

  it.each([
    ["free keeps a set position and a null width", { freePosition: { x: 1, y: 2 }, width: null }, "free", { layout: "free", width: null }],
    ["wrap-left keeps the width", { width: 210 }, "wrap-left", { layout: "wrap-left", width: 210 }],
    ["free without position and width", { freePosition: null, width: null }, "free", { layout: "free", width: 320, freePosition: { x: 60, y: 60 } }],
  ])("%s", (_name, payload, layout, expected) => {
    expect(imageLayoutChange(payload as never, layout as never)).toEqual(expected);
  });
});

describe("resizing", () => {
  it.each([
    ["far right", 2000, 900],
    ["far left", -2000, 80],
    ["a little left", -20, 300],
  ])("a picture of 320 dragged %s (%d px) is %d wide", async (_name, dx, width) => {
    const { stored } = mount(image({ layout: "inline", src: "data:image/png;base64,AAAA", width: 320 }));
    fireEvent.mouseEnter(blockEl());
    const handle = document.querySelector(".image-block__handle--right") as HTMLElement;
    expect(handle.hasAttribute("data-active")).toBe(true);
    fireEvent.mouseDown(handle, { clientX: 500 });
    fireEvent.mouseMove(window, { clientX: 500 + dx });
    fireEvent.mouseUp(window);
    await waitFor(() => expect(stored().width).toBe(width));
    expect(blockEl().hasAttribute("data-selected")).toBe(false);
  });
});

describe("caption, alt text, layering and removal", () => {
  it("edits the caption of a selected picture, where Backspace does not remove it; outside a field it does", async () => {
    const { stored, blocks } = mount(image({ layout: "inline", src: "data:image/png;base64,AAAA" }));
    const caption = screen.getByPlaceholderText("Add a caption…");
    fireEvent.mouseDown(caption);
    caption.focus();
    expect(blockEl().hasAttribute("data-selected")).toBe(true);
    fireEvent.change(caption, { target: { value: "Figure 1" } });
    fireEvent.keyDown(caption, { key: "Backspace" });
    fireEvent.change(caption, { target: { value: "Figure " } });
    await waitFor(() => expect(stored().caption).toBe("Figure "));
    fireEvent.change(screen.getByRole("textbox", { name: "Alt text" }), { target: { value: "A chart" } });
    await waitFor(() => expect(stored().alt).toBe("A chart"));
    caption.blur();
    fireEvent.keyDown(document.body, { key: "Backspace" });
    await waitFor(() => expect(blocks()).toHaveLength(0));
  });

  it("stores the layering rule's result in zIndex, with the buttons shown only in free", async () => {
    const { blocks } = mount(
      image({ layout: "free", src: "data:image/png;base64,AAAA", alt: "one", zIndex: 5 }),
      image({ layout: "free", src: "data:image/png;base64,AAAA", alt: "two", zIndex: 5 }),
      image({ layout: "free", src: "data:image/png;base64,AAAA", alt: "three", zIndex: 7 }),
    );
    const els = () => Array.from(document.querySelectorAll(".image-block")) as HTMLElement[];
    fireEvent.mouseEnter(els()[0]);
    fireEvent.click(screen.getByTitle("Bring to front"));
    await waitFor(() => expect(blocks()[0].payload?.zIndex).toBe(8));
    expect(els()[0].style.zIndex).toBe("8");
    fireEvent.mouseLeave(els()[0]);
    fireEvent.mouseEnter(els()[2]);
    fireEvent.click(screen.getByTitle("Send backward"));
    await waitFor(() => expect(blocks()[2].payload?.zIndex).toBe(4));
    fireEvent.click(screen.getByRole("button", { name: "Image layout: Inline" }));
    await waitFor(() => expect(blocks()[2].payload?.layout).toBe("inline"));
    expect(screen.queryByTitle("Send backward")).toBeNull();
  });

  it("keeps a border chosen in the dark picker", async () => {
    const { stored } = mount(image({ layout: "inline", src: "data:image/png;base64,AAAA" }));
    fireEvent.mouseEnter(blockEl());
    expect(document.querySelector(".block-border-picker--dark")).not.toBeNull();
    fireEvent.click(screen.getByText("Light"));
    await waitFor(() => expect(stored().border).toEqual({ width: 1, style: "solid", color: "#9CA3AF" }));
    expect((document.querySelector(".image-block__picture") as HTMLElement).style.border).toBe("1px solid rgb(156, 163, 175)");
  });
});

describe("a new image block", () => {
  it("starts empty, free at (60, 60), 320 wide, and takes the given fields", () => {
    const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
    editor.update(
      () => {
        $getRoot().append(createImageNode(), createImageNode({ src: "img_3", layout: "inline" }));
      },
      { discrete: true },
    );
    const stored = editor.getEditorState().toJSON().root.children.map((n) => (n as unknown as { payload: object }).payload);
    expect(stored[0]).toEqual({ src: "", alt: "", width: 320, layout: "free", caption: "", freePosition: { x: 60, y: 60 }, path: null, border: null, zIndex: 5 });
    expect(stored[1]).toMatchObject({ src: "img_3", layout: "inline", width: 320 });
  });
});
