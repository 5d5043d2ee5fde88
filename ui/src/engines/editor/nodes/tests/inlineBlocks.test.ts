// @vitest-environment jsdom
import { $getRoot, $getSelection, $isElementNode, $isRangeSelection, type ElementNode, type LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";

import { editorOf, storedDoc, storedPage } from "../../assist/tests/editorFixture";
import { $isBlockNode } from "../BlockNode";

const run = (text: string) => ({ type: "text", version: 1, text, format: 0, mode: "normal", style: "", detail: 0 });
const paragraph = (...children: unknown[]) => ({ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children });
const math = (payload: Record<string, unknown>) => ({ type: "math-block", version: 1, payload });
const chart = { type: "chart-block", version: 1, payload: { config: { type: "pie", title: "Share", data: [] } } };

type Tree = { type: string; text?: string; children?: Tree[] };
const pageChildren = (editor: LexicalEditor): Tree[] => (editor.getEditorState().toJSON().root.children[0] as unknown as Tree).children ?? [];
const shape = (nodes: Tree[]): unknown[] => nodes.map((n) => (n.type === "text" ? n.text : n.children ? { [n.type]: shape(n.children) } : n.type));

describe("blocks in and beside paragraphs", () => {
  it("keeps a stored paragraph that holds a block as it is, and text typed beside the block joins that paragraph", () => {
    const editor = editorOf(storedDoc(storedPage(paragraph(run("Before "), chart, run(" after")))), true);
    expect(shape(pageChildren(editor))).toEqual([{ paragraph: ["Before ", "chart-block", " after"] }]);
    editor.update(() => {
      const after = $getRoot().getAllTextNodes()[1];
      after.select(0, 0);
      const selection = $getSelection();
      if ($isRangeSelection(selection)) selection.insertText("and");
    }, { discrete: true });
    expect(shape(pageChildren(editor))).toEqual([{ paragraph: ["Before ", "chart-block", "and after"] }]);
  });

  it.each([
    ["an inline equation is inline", { mode: "inline", expression: "x" }, true],
    ["an equation without a mode is inline", { expression: "x" }, true],
    ["a block equation is block-level", { mode: "block", expression: "x" }, false],
  ])("%s", (_case, payload, inline) => {
    const editor = editorOf(storedDoc(storedPage(paragraph(run("a"), math(payload)))));
    const found = editor.getEditorState().read(() => $getRoot().getAllTextNodes()[0].getParentOrThrow().getChildren().find($isBlockNode));
    expect(editor.getEditorState().read(() => found!.isInline())).toBe(inline);
  });

  it("gives an inline equation standing alone in a page a paragraph of its own, on reading and after a switch to inline", () => {
    const editor = editorOf(storedDoc(storedPage(math({ mode: "inline", expression: "x" }), math({ mode: "block", expression: "y" }))));
    expect(shape(pageChildren(editor))).toEqual([{ paragraph: ["math-block"] }, "math-block"]);
    editor.update(() => {
      const page = $getRoot().getFirstChildOrThrow() as ElementNode;
      const block = page.getChildren().find($isBlockNode)!;
      block.setPayload({ ...block.getPayload(), mode: "inline" });
    }, { discrete: true });
    expect(shape(pageChildren(editor))).toEqual([{ paragraph: ["math-block"] }, { paragraph: ["math-block"] }]);
    // Nothing of the equations was lost on the way.
    const payloads = editor.getEditorState().read(() =>
      ($getRoot().getFirstChildOrThrow() as ElementNode).getChildren().flatMap((p) => ($isElementNode(p) ? p.getChildren() : [])).filter($isBlockNode).map((b) => b.getPayload()),
    );
    expect(payloads).toEqual([{ mode: "inline", expression: "x" }, { mode: "inline", expression: "y" }]);
  });
});
