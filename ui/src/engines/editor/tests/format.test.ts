import { describe, expect, it } from "vitest";

import { isEditorJson, repairEditorJson, wrapInPage } from "../format/classify";
import { imageSourceKind, isSafeLinkUrl } from "../format/links";
import { contentHeight, pageDimensions, readPage } from "../format/page";
import { BLOCK_NODE_CLASSES } from "../blocks/lookup";
import { readBlockPayload } from "../nodes/BlockNode";

const editorJson = '{"root":{"type":"root","version":1,"children":[]}}';
const bareRoot = '{"type":"root","version":1,"children":[{"type":"paragraph","version":1,"children":[]}]}';

describe("classification of stored content", () => {
  it.each([
    ["editor JSON", editorJson, true, editorJson],
    ["editor JSON behind blanks", `  ${editorJson}\n`, true, editorJson],
    ["a bare root", bareRoot, false, JSON.stringify({ root: JSON.parse(bareRoot) })],
    ["JSON of another shape", '{"root":{"type":"page"}}', false, null],
    ["a list", "[1,2]", false, null],
    ["a brace that does not parse", "{not json", false, null],
    ["HTML", "<p>{}</p>", false, null],
    ["empty", "", false, null],
    ["blank", "   ", false, null],
    ["absent", null, false, null],
  ])("%s", (_name, text, isJson, repaired) => {
    expect(isEditorJson(text)).toBe(isJson);
    expect(repairEditorJson(text)).toBe(repaired);
  });
});

describe("wrapInPage", () => {
  it("wraps a root of non-page nodes into one default page", () => {
    const wrapped = JSON.parse(wrapInPage('{"root":{"type":"root","children":[{"type":"paragraph","children":[]}]}}'));
    expect(wrapped.root.children).toEqual([
      {
        type: "page",
        version: 1,
        page: { size: "letter", orientation: "portrait", margins: { top: 64, right: 72, bottom: 64, left: 72 }, background: "#ffffff", headerText: null, footerText: null },
        children: [{ type: "paragraph", children: [] }],
      },
    ]);
  });

  it.each([
    ["a root with a page and a paragraph after it", '{"root":{"type":"root","children":[{"type":"page","children":[]},{"type":"paragraph"}]}}'],
    ["an empty root", '{"root":{"type":"root","children":[]}}'],
    ["no root", '{"other":1}'],
    ["text that does not parse", "{oops"],
    ["empty text", ""],
  ])("leaves %s unchanged", (_name, text) => {
    expect(wrapInPage(text)).toBe(text);
  });
});

describe("page settings", () => {
  it("measures an a4 landscape page stored with only size and orientation", () => {
    const page = readPage({ size: "a4", orientation: "landscape" });
    expect(pageDimensions(page)).toEqual({ width: 1123, height: 794 });
    expect(page.margins).toEqual({ top: 64, right: 72, bottom: 64, left: 72 });
    expect(page.background).toBe("#ffffff");
    expect(contentHeight(page)).toBe(794 - 128);
  });

  it.each([
    ["letter", 816, 1056],
    ["a4", 794, 1123],
    ["legal", 816, 1344],
    ["tabloid", 1224, 1584],
    ["a3", 1123, 1587],
    ["unknown", 816, 1056],
  ])("%s is %i × %i in portrait", (size, width, height) => {
    expect(pageDimensions({ size, orientation: "portrait" })).toEqual({ width, height });
  });
});

describe("payload reads", () => {
  it.each([
    ["a chart without payload shows the default bar chart", "chart-block", undefined, { config: { type: "bar", data: [], xKey: "name", yKey: "value", title: "Chart" } }],
    ["a chart payload is taken whole", "chart-block", { layout: "inline" }, { layout: "inline" }],
    ["an image without layout is free at (60, 60), 320 wide", "image-block", { src: "x" }, { src: "x", alt: "", width: 320, layout: "free", caption: "", freePosition: { x: 60, y: 60 }, path: null, border: null, zIndex: 5 }],
    ["a toggle is merged", "toggle", { open: true }, { summary: "Click to expand", details: "", open: true }],
    ["a todo is merged", "todo", {}, { checked: false, text: "" }],
    ["a diagram payload is taken whole", "diagram-block", { layout: "free" }, { layout: "free" }],
    ["a canvas without payload", "canvas-block", null, { content: "", preset: "flyer" }],
  ] as const)("%s", (_name, type, stored, expected) => {
    expect(readBlockPayload(BLOCK_NODE_CLASSES[type].spec, stored)).toEqual(expected);
  });
});

describe("link targets kept", () => {
  it.each([
    ["https://example.org", true],
    ["HTTP://EXAMPLE.ORG", true],
    ["mailto:a@b.c", true],
    ["#intro", true],
    ["javascript:alert(1)", false],
    ["JavaScript:alert(1)", false],
    ["  javascript:alert(1)", false],
    ["java\tscript:alert(1)", false],
    ["java\nscript:alert(1)", false],
    ["\u0001javascript:alert(1)", false],
    ["&#106;avascript:alert(1)", false],
    ["data:text/html,<script>alert(1)</script>", false],
    ["file:///etc/passwd", false],
    ["vbscript:msgbox", false],
    ["relative/page.html", false],
    ["", false],
  ])("%j → %s", (url, kept) => {
    expect(isSafeLinkUrl(url)).toBe(kept);
  });

  it.each([
    ["data:image/png;base64,AAA", "inline"],
    ["/images/a.png", "local"],
    ["http://127.0.0.1:5000/pic.png", "local"],
    ["https://tracker.example/pixel.gif", "remote"],
    ["javascript:alert(1)", "none"],
    ["", "none"],
  ])("image %j draws as %s", (src, kind) => {
    expect(imageSourceKind(src, "http://127.0.0.1:5000")).toBe(kind);
  });
});
