import { createEmptyHistoryState, registerHistory } from "@lexical/history";
import { $createHeadingNode, $isHeadingNode, type HeadingNode } from "@lexical/rich-text";
import { $createParagraphNode, $createTextNode, $getRoot, $isTextNode, createEditor, UNDO_COMMAND, type ElementNode, type LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";

import { $createPageNode, type PageNode } from "../../nodes/PageNode";
import { EDITOR_NODES } from "../../editorNodes";
import { outlineMayChange, outlineReader, type OutlinePage } from "../outline";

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

describe("which updates the outline panel reads again", () => {
  const $page = (i: number) => $getRoot().getChildAtIndex(i) as PageNode;
  const $textOf = (block: ElementNode | null) => {
    const text = block?.getFirstDescendant();
    if (!$isTextNode(text)) throw new Error("no text");
    return text;
  };
  const $paragraph = () => $page(0).getChildAtIndex(1) as ElementNode;
  const $intro = () => $page(0).getFirstChildOrThrow() as ElementNode;
  type Case = [string, boolean, (editor: LexicalEditor) => void];
  const inUpdate = (change: () => void) => (editor: LexicalEditor) => editor.update(change, { discrete: true });
  // Each runs on a fresh two-page document (page 1: "Intro" h1 and a paragraph; page 2: a paragraph and "Next" h2).
  const cases: Case[] = [
    ["typing in a paragraph", false, inUpdate(() => $textOf($paragraph()).setTextContent("text, typed"))],
    ["moving the caret in a paragraph", false, inUpdate(() => $textOf($paragraph()).select(1, 1))],
    ["making a paragraph's text bold", false, inUpdate(() => $textOf($paragraph()).toggleFormat("bold"))],
    ["centring a paragraph", false, inUpdate(() => $paragraph().setFormat("center"))],
    ["typing in a heading", true, inUpdate(() => $textOf($intro()).setTextContent("Introduction"))],
    ["changing a heading's level", true, inUpdate(() => ($page(1).getLastChildOrThrow() as HeadingNode).setTag("h3"))],
    ["a paragraph made a heading", true, inUpdate(() => $paragraph().replace($createHeadingNode("h2"), true))],
    ["a heading removed", true, inUpdate(() => $intro().remove())],
    ["a heading moved to the next page, as the reflow moves blocks", true, inUpdate(() => $page(1).getFirstChildOrThrow().insertBefore($intro()))],
    ["a page removed", true, inUpdate(() => $page(1).remove())],
    ["a page holding a heading added after the last", true, inUpdate(() => $page(1).insertAfter($createPageNode().append($createHeadingNode("h2").append($createTextNode("Later")))))],
    [
      "an undo of a heading's new text",
      true,
      (editor) => {
        registerHistory(editor, createEmptyHistoryState(), 0);
        editor.update(() => $textOf($intro()).setTextContent("Introduction"), { discrete: true, tag: "history-push" });
        editor.dispatchCommand(UNDO_COMMAND, undefined);
      },
    ],
    ["the document put back whole", true, (editor) => editor.setEditorState(editor.parseEditorState(JSON.stringify(editorOf().getEditorState().toJSON())))],
  ];

  it.each(cases)("%s: read again: %s", (_name, expected, change) => {
    const editor = editorOf();
    const answers: boolean[] = [];
    const before: ReturnType<typeof shape>[] = [];
    const after: ReturnType<typeof shape>[] = [];
    editor.registerUpdateListener((update) => {
      answers.push(outlineMayChange(update));
      before.push(shape(update.prevEditorState.read(outlineReader())));
      after.push(shape(update.editorState.read(outlineReader())));
    });
    change(editor);
    // The last update is the one the case is about (an undo case first makes the change it undoes).
    expect(answers.at(-1)).toBe(expected);
    // An update not read again must leave the outline as it was.
    answers.forEach((answer, i) => {
      if (!answer) expect(after[i]).toEqual(before[i]);
    });
  });
});
