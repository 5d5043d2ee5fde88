// @vitest-environment jsdom
import { $createTextNode, $getRoot, $isElementNode, type ElementNode, type LexicalEditor } from "lexical";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { editorOf, storedDoc, storedPage } from "../../assist/tests/editorFixture";
import { $isPageNode } from "../../nodes/PageNode";
import { measureRenderedPages } from "../measure";
import { createHeightCache, keepHeight, keptHeight } from "../heights";
import { runReflowPass, startReflow } from "../PageReflow";
import { startSettling } from "../settle";

const run = (text: string) => ({ type: "text", version: 1, text, format: 0, mode: "normal", style: "", detail: 0 });
const heading = (text: string) => ({ type: "heading", version: 1, tag: "h2", format: "", indent: 0, direction: "ltr", children: [run(text)] });

// A fake layout over the drawn editor: a page is 1056 px high, a block 400 px
// and an empty paragraph 20 (a letter page's 928 px of content holds two
// blocks and the empty paragraph that ends a page). Every read of layout and
// every change to the drawn pages is written to one log, in order.
let log: string[] = [];
let editorRoot: HTMLElement | null = null;
const inEditor = (node: unknown) => node instanceof Node && editorRoot !== null && editorRoot.contains(node);

beforeEach(() => {
  log = [];
  const read = (what: string) => log.push(`read ${what}`);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
    read(this.classList.contains("editor-page") ? "offsetHeight page" : `offsetHeight ${this.textContent}`);
    if (this.classList.contains("editor-page")) return 1056;
    return this.textContent === "" ? 20 : 400;
  });
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function () {
    read("rect");
    return { top: 0, bottom: 400, left: 0, right: 600, height: 400, width: 600, x: 0, y: 0, toJSON: () => ({}) } as DOMRect;
  });
  const style = window.getComputedStyle.bind(window);
  vi.spyOn(window, "getComputedStyle").mockImplementation((el, pseudo) => {
    read("style");
    return style(el, pseudo);
  });
  for (const method of ["appendChild", "insertBefore", "removeChild", "replaceChild"] as const) {
    const original = Node.prototype[method] as (...args: unknown[]) => unknown;
    vi.spyOn(Node.prototype, method).mockImplementation(function (this: Node, ...args: unknown[]) {
      if (inEditor(this)) log.push(`write ${method}`);
      return original.apply(this, args);
    } as never);
  }
});

afterEach(() => {
  vi.restoreAllMocks();
  editorRoot?.remove();
  editorRoot = null;
});

function drawnEditor(...pages: string[][]): LexicalEditor {
  const editor = editorOf(storedDoc(...pages.map((texts) => storedPage(...texts.map(heading)))), true);
  editorRoot = editor.getRootElement();
  log = [];
  return editor;
}

const shape = (editor: LexicalEditor) =>
  editor.getEditorState().read(() =>
    $getRoot().getChildren().filter($isPageNode).map((page) => page.getChildren().map((c) => c.getTextContent()).filter((t) => t !== "")),
  );

describe("a reflow pass over the drawn pages", () => {
  it("reads every measure before its first write, and a pass over pages that fit reads and writes nothing more", () => {
    // Five blocks on page 1 and three on page 2: the flow runs through both pages onto a third.
    const editor = drawnEditor(["a", "b", "c", "d", "e"], ["f", "g", "h"]);
    expect(runReflowPass(editor, measureRenderedPages)).toBe(true);
    expect(shape(editor)).toEqual([["a", "b"], ["c", "d"], ["e", "f"], ["g", "h"]]);

    const firstWrite = log.findIndex((entry) => entry.startsWith("write"));
    expect(firstWrite).toBeGreaterThan(0);
    expect(log.slice(firstWrite).filter((entry) => entry.startsWith("read"))).toEqual([]);

    // The settled pages: the next pass only reads.
    log = [];
    expect(runReflowPass(editor, measureRenderedPages)).toBe(false);
    expect(log.some((entry) => entry.startsWith("read"))).toBe(true);
    expect(log.filter((entry) => entry.startsWith("write"))).toEqual([]);
  });
});

describe("measuring the drawn pages", () => {
  it("reads each block from its own element, passing over elements the editor draws between blocks", () => {
    const editor = drawnEditor(["a", "b"]);
    const { pageKey, keys } = editor.getEditorState().read(() => {
      const page = $getRoot().getFirstChild() as ElementNode;
      return { pageKey: page.getKey(), keys: page.getChildren().map((c) => c.getKey()) };
    });
    // As the editor draws a caret holder beside a block: an element of no node, taking no room.
    const holder = document.createElement("img");
    editor.getElementByKey(keys[0])!.before(holder);
    const measured = measureRenderedPages(editor);
    holder.remove();
    expect(measured?.pages.find((p) => p.id === pageKey)?.blocks.map((b) => [b.key, b.height])).toEqual([[keys[0], 400], [keys[1], 400]]);
  });
});

describe("the reflow's kept heights", () => {
  afterEach(() => vi.useRealTimers());

  const blockReads = () => log.filter((entry) => entry.startsWith("read offsetHeight") && entry !== "read offsetHeight page").map((entry) => entry.slice("read offsetHeight ".length));

  it("reads a block again only after an edit changed it; the blocks the reflow moved are not read", () => {
    vi.useFakeTimers();
    const editor = drawnEditor(["a", "b", "c", "d", "e"], ["f", "g", "h"]);
    const stop = startReflow(editor);
    vi.advanceTimersByTime(500 + 20);
    // The first pass reads every block, then moves them onto four pages.
    expect(blockReads().sort()).toEqual(["a", "b", "c", "d", "e", "f", "g", "h"]);
    expect(shape(editor)).toEqual([["a", "b"], ["c", "d"], ["e", "f"], ["g", "h"]]);
    // The pages it wrote are read once more when the window is idle, and then nothing is.
    log = [];
    vi.advanceTimersByTime(2000);
    expect(blockReads().filter((t) => t !== "").sort()).toEqual(["a", "b", "c", "d", "e", "f", "g", "h"]);
    log = [];
    vi.advanceTimersByTime(2000);
    expect(blockReads()).toEqual([]);

    log = [];
    editor.update(() => {
      const third = ($getRoot().getChildAtIndex(1) as ElementNode).getFirstChild();
      if ($isElementNode(third)) third.append($createTextNode("!"));
    }, { discrete: true });
    vi.advanceTimersByTime(350 + 50);
    expect(blockReads()).toEqual(["c!"]);
    stop();
  });

  it("reads the pages a pass wrote when the window is idle, keeps what it finds, and asks for a pass where a kept height was wrong", () => {
    vi.useFakeTimers();
    const editor = drawnEditor(["a", "b"]);
    const { pageKey, aKey } = editor.getEditorState().read(() => {
      const page = $getRoot().getFirstChild() as ElementNode;
      return { pageKey: page.getKey(), aKey: page.getFirstChildOrThrow().getKey() };
    });
    const cache = createHeightCache(() => {});
    // A cut kept 380 px for "a"; it is drawn 400 high.
    keepHeight(cache, aKey, { el: editor.getElementByKey(aKey)!, width: 672, height: 380, margins: 0, absolute: false });
    let asked = 0;
    const settler = startSettling(editor, cache, () => asked++);
    settler.add([pageKey]);
    vi.advanceTimersByTime(100);
    expect(asked).toBe(1);
    expect(cache.byKey.get(aKey)?.height).toBe(400);
    // Right now: read again, nothing to ask for.
    settler.add([pageKey]);
    vi.advanceTimersByTime(100);
    expect(asked).toBe(1);
    settler.stop();
  });

  it("reads no page while the user is typing, and reads them once the typing rests", () => {
    vi.useFakeTimers();
    const editor = drawnEditor(["a"]);
    const { pageKey, aKey } = editor.getEditorState().read(() => {
      const page = $getRoot().getFirstChild() as ElementNode;
      return { pageKey: page.getKey(), aKey: page.getFirstChildOrThrow().getKey() };
    });
    const cache = createHeightCache(() => {});
    let asked = 0;
    const settler = startSettling(editor, cache, () => asked++);
    settler.hold(350);
    settler.add([pageKey]);
    // Keys every 200 ms hold the reading off.
    for (let i = 0; i < 5; i++) {
      vi.advanceTimersByTime(200);
      settler.hold(350);
    }
    expect(cache.byKey.has(aKey)).toBe(false);
    vi.advanceTimersByTime(350 + 100);
    expect(cache.byKey.get(aKey)?.height).toBe(400);
    expect(asked).toBe(0);
    settler.stop();
  });

  it("keeps a moved block's height when the editor draws it with a new element, and reads it again at another width", () => {
    const cache = createHeightCache(() => {});
    const before = document.createElement("p");
    const after = document.createElement("p");
    keepHeight(cache, "k", { el: before, width: 672, height: 120, margins: 8, absolute: false });
    expect(keptHeight(cache, "k", after, 672)).toMatchObject({ el: after, height: 120 });
    expect(keptHeight(cache, "k", after, 912)).toBeNull();
  });
});
