import { $createHeadingNode, $isHeadingNode } from "@lexical/rich-text";
import { $createParagraphNode, $createTextNode, $getRoot, $isTextNode, createEditor, type ElementNode, type LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";

import { $createPageNode, type PageNode } from "../../nodes/PageNode";
import { EDITOR_NODES } from "../../editorNodes";
import { outlineReader, type OutlinePage } from "../outline";

const editorOf = (): LexicalEditor => {
  const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
  editor.update(() => {
    const one = $createPageNode().append($createHeadingNode("h1").append($createTextNode("Intro")), $createParagraphNode().append($createTextNode("text")));
    const two = $createPageNode().append($createParagraphNode().append($createTextNode("more")), $createHeadingNode("h2").append($createTextNode("Next")));
    $getRoot().append(one, two);
  }, { discrete: true });
  return editor;
};

const shape = (outline: OutlinePage[]) => outline.map((p) => [p.page, ...p.headings.map((h) => `${h.level}${h.text}`)]);

describe("the outline reader", () => {
  it("answers the same outline when an update changes no heading, and reads what an update changed", () => {
    const editor = editorOf();
    const read = outlineReader();
    const first = editor.getEditorState().read(read);
    expect(shape(first)).toEqual([[1, "1Intro"], [2, "2Next"]]);

    // Typing in a paragraph.
    editor.update(() => {
      const text = (($getRoot().getFirstChildOrThrow() as PageNode).getChildAtIndex(1) as ElementNode).getFirstDescendant();
      if ($isTextNode(text)) text.setTextContent("text, typed");
    }, { discrete: true });
    expect(editor.getEditorState().read(read)).toBe(first);

    // Typing in a heading, changing a heading's level, a new heading on a page.
    editor.update(() => {
      const [one, two] = $getRoot().getChildren() as PageNode[];
      const intro = one.getFirstChildOrThrow() as ElementNode;
      const text = intro.getFirstDescendant();
      if ($isTextNode(text)) text.setTextContent("Introduction");
      const next = two.getLastChildOrThrow();
      if ($isHeadingNode(next)) next.setTag("h1");
      two.append($createHeadingNode("h3").append($createTextNode("Last")));
    }, { discrete: true });
    const second = editor.getEditorState().read(read);
    expect(shape(second)).toEqual([[1, "1Introduction"], [2, "1Next", "3Last"]]);

    // An earlier document put back whole (as an undo does).
    editor.setEditorState(editor.parseEditorState(JSON.stringify(editorOf().getEditorState().toJSON())));
    expect(shape(editor.getEditorState().read(read))).toEqual([[1, "1Intro"], [2, "2Next"]]);
  });
});
