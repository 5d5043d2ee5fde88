// @vitest-environment jsdom
import { createEmptyHistoryState, registerHistory } from "@lexical/history";
import { $createParagraphNode, $createTextNode, $getRoot, createEditor, REDO_COMMAND, UNDO_COMMAND, type LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";

import { defaultPage } from "../../format/page";
import { $createPageNode, $isPageNode } from "../../nodes/PageNode";
import { EDITOR_NODES } from "../../editorNodes";
import { runReflowPass } from "../PageReflow";
import type { MeasuredPage } from "../plan";

// A measurement in which every paragraph is 400 px tall: a letter page (928 px of
// content) holds two of them, and a third moves to a new page.
function measureAll(editor: LexicalEditor): { pages: MeasuredPage[] } {
  return editor.getEditorState().read(() => ({
    pages: $getRoot()
      .getChildren()
      .filter($isPageNode)
      .map((page) => ({ id: page.getKey(), payload: page.getPage(), blocks: page.getChildren().map((c) => ({ key: c.getKey(), height: 400, type: c.getType() })) })),
  }));
}

const layout = (editor: LexicalEditor) =>
  editor.getEditorState().read(() => $getRoot().getChildren().map((page) => ($isPageNode(page) ? page.getChildren().map((c) => c.getTextContent()) : [])));

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("the page flow and the undo history", () => {
  it("an undo after typing that made a block move takes back the typing with its layout, and redo brings both back", async () => {
    const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
    registerHistory(editor, createEmptyHistoryState(), 0);
    editor.update(() => $getRoot().append($createPageNode(defaultPage()).append($createParagraphNode().append($createTextNode("one")), $createParagraphNode().append($createTextNode("two")))), { discrete: true });
    // The user's edit: a third paragraph, which no longer fits the page.
    editor.update(() => {
      const page = $getRoot().getFirstChild();
      if ($isPageNode(page)) page.append($createParagraphNode().append($createTextNode("three")));
    }, { discrete: true });
    expect(runReflowPass(editor, measureAll)).toBe(true);
    expect(layout(editor)).toEqual([["one", "two"], ["three"]]);

    editor.dispatchCommand(UNDO_COMMAND, undefined);
    await settle();
    expect(layout(editor)).toEqual([["one", "two"]]);
    // Nothing is left to flow, so the next pass changes nothing and the redo stays.
    expect(runReflowPass(editor, measureAll)).toBe(false);
    editor.dispatchCommand(REDO_COMMAND, undefined);
    await settle();
    expect(layout(editor)).toEqual([["one", "two"], ["three"]]);
  });
});
