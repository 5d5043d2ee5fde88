import { createHeadlessEditor } from "@lexical/headless";
import { $getRoot, $isElementNode, type LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";

import type { BlockKind } from "../blocks/kind";
import { BLOCK_NODE_CLASSES } from "../blocks/lookup";
import { BLOCK_KINDS } from "../blocks/registry";
import { $isBlockNode } from "../nodes/BlockNode";
import { $isColumnNode } from "../nodes/ColumnNodes";
import { $createPageNode, $isPageNode, PageNode } from "../nodes/PageNode";
import { EDITOR_NODES } from "../editorNodes";
import { EVERY_NODE_DOC } from "./fixtures/everyNode";

function editor(): LexicalEditor {
  return createHeadlessEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
}

function load(doc: unknown): LexicalEditor {
  const e = editor();
  e.setEditorState(e.parseEditorState(JSON.stringify(doc)));
  return e;
}

const written = (e: LexicalEditor) => JSON.parse(JSON.stringify(e.getEditorState().toJSON()));

function typesIn(node: unknown, out = new Set<string>()): Set<string> {
  const n = node as { type?: string; children?: unknown[] };
  if (n.type) out.add(n.type);
  for (const c of n.children ?? []) typesIn(c, out);
  return out;
}

describe("node registry", () => {
  it("loads a document holding every node type and writes it back equal", () => {
    const registered = new Set(["root", "paragraph", "text", "linebreak", "tab", ...EDITOR_NODES.map((k) => k.getType())]);
    expect(typesIn(EVERY_NODE_DOC.root)).toEqual(registered);
    expect(written(load(EVERY_NODE_DOC))).toEqual(EVERY_NODE_DOC);
  });

  it("reads block nodes the importer wrote, with its extra keys, and writes exactly type, version and payload", () => {
    const doc = {
      root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [
        { type: "divider", version: 1, format: "", indent: 0, direction: "ltr", payload: { style: "double", color: "#9ca3af" }, children: [] },
        { type: "chart-block", version: 1, format: "", indent: 0, direction: "ltr", payload: {}, children: [] },
      ] },
    };
    const out = written(load(doc));
    expect(out.root.children).toEqual([
      { type: "divider", version: 1, payload: { style: "double", color: "#9ca3af" } },
      { type: "chart-block", version: 1, payload: {} },
    ]);
  });

  it("reads payloads merged or whole per type", () => {
    const doc = {
      root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [
        { type: "image-block", version: 1, payload: { src: "a.png" } },
        { type: "chart-block", version: 1 },
        { type: "callout", version: 1, payload: { variant: "tip" } },
        { type: "math-block", version: 1, payload: { expression: "x" } },
      ] },
    };
    const e = load(doc);
    // The inline equation is read into a paragraph of its own.
    const payloads = e.getEditorState().read(() =>
      $getRoot().getChildren().flatMap((n) => ($isElementNode(n) ? n.getChildren() : [n])).filter($isBlockNode).map((n) => n.getPayload()),
    );
    expect(payloads[0]).toMatchObject({ src: "a.png", layout: "free", width: 320, freePosition: { x: 60, y: 60 } });
    expect(payloads[1]).toEqual({ config: { type: "bar", data: [], xKey: "name", yKey: "value", title: "Chart" } });
    expect(payloads[2]).toEqual({ variant: "tip", icon: null, background: null, accent: null, text: "" });
    expect(payloads[3]).toEqual({ expression: "x" });
  });

  it("clamps columns to 1..4 on read and on change", () => {
    const col = (columns: unknown) => ({ type: "column", version: 1, format: "", indent: 0, direction: "ltr", columns, children: [
      { type: "column-item", version: 1, format: "", indent: 0, direction: "ltr", children: [] },
    ] });
    const e = load({ root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [col(7), col(0), col(undefined)] } });
    const read = () => e.getEditorState().read(() => $getRoot().getChildren().filter($isColumnNode).map((c) => c.getColumns()));
    expect(read()).toEqual([4, 1, 2]);
    e.update(() => { $getRoot().getChildren().filter($isColumnNode)[0].setColumns(-3); }, { discrete: true });
    expect(read()[0]).toBe(1);
  });

  it("reads a page's margins whole and overlays them field by field on change", () => {
    const e = load({ root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [
      { type: "page", version: 1, format: "", indent: 0, direction: "ltr", page: { size: "a4", orientation: "landscape" }, children: [] },
      { type: "page", version: 1, format: "", indent: 0, direction: "ltr", page: { margins: { top: 10 } }, children: [] },
    ] } });
    const pages = () => e.getEditorState().read(() => $getRoot().getChildren().filter($isPageNode).map((p) => p.getPage()));
    expect(pages()[0]).toEqual({ size: "a4", orientation: "landscape", margins: { top: 64, right: 72, bottom: 64, left: 72 }, background: "#ffffff", headerText: null, footerText: null });
    expect(pages()[1].margins).toEqual({ top: 10 });
    e.update(() => { ($getRoot().getFirstChild() as PageNode).setPage({ margins: { left: 5 } as never }); }, { discrete: true });
    expect(pages()[0].margins).toEqual({ top: 64, right: 72, bottom: 64, left: 5 });
  });

  it("changes a payload by replacing it whole, in one update", () => {
    const e = editor();
    e.update(() => {
      const page = $createPageNode({ size: "legal" });
      page.append(new BLOCK_NODE_CLASSES.todo());
      $getRoot().append(page);
    }, { discrete: true });
    e.update(() => {
      const todo = ($getRoot().getFirstChild() as PageNode).getFirstChild();
      if ($isBlockNode(todo)) todo.setPayload({ ...todo.getPayload(), checked: true });
    }, { discrete: true });
    const page = written(e).root.children[0];
    expect(page.page.size).toBe("legal");
    expect(page.children).toEqual([{ type: "todo", version: 1, payload: { checked: true, text: "" } }]);
  });
});

describe("opening check", () => {
  it("refuses a state holding a node type outside the registry, and takes every known one", async () => {
    const { openError } = await import("../canOpen");
    expect(openError(JSON.stringify(EVERY_NODE_DOC))).toBeNull();
    const unknown = { root: { type: "root", version: 1, children: [{ type: "hologram-block", version: 1, payload: {} }] } };
    expect(openError(JSON.stringify(unknown))).not.toBeNull();
  });
});

describe("block kinds", () => {
  it("claim each node type, node name, HTML data type and HTML tag once", () => {
    const claimed = (pick: (fromHtml: NonNullable<BlockKind["fromHtml"]>) => Record<string, unknown> | undefined) =>
      BLOCK_KINDS.flatMap((k: BlockKind) => Object.keys((k.fromHtml && pick(k.fromHtml)) ?? {}));
    const lists = [
      BLOCK_KINDS.map((k) => k.type),
      BLOCK_KINDS.map((k) => k.node.spec.nodeName),
      claimed((f) => f.dataTypes),
      claimed((f) => f.tags),
      claimed((f) => f.inlineTags),
    ];
    for (const list of lists) expect(list.length - new Set(list).size, list.join(" ")).toBe(0);
  });
});
