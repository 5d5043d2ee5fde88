import { $createHeadingNode } from "@lexical/rich-text";
import { $createParagraphNode, $createTextNode, $getRoot, $isTextNode, createEditor, type ElementNode, type LexicalEditor, type UpdateListenerPayload } from "lexical";
import { describe, expect, it } from "vitest";

import { headingsMayHaveChanged } from "../blocks/toc/Toc";
import { $createPageNode } from "../nodes/PageNode";
import { EDITOR_NODES } from "../editorNodes";

const build = () => {
  const page = $createPageNode().append($createHeadingNode("h1").append($createTextNode("Intro")), $createParagraphNode().append($createTextNode("text")));
  $getRoot().append(page);
};

// What the table of contents decides for each kind of update.
function decisions(steps: [string, (editor: LexicalEditor) => void][]): [string, boolean][] {
  const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
  editor.update(build, { discrete: true });
  let last: UpdateListenerPayload | null = null;
  editor.registerUpdateListener((payload) => (last = payload));
  return steps.map(([name, step]) => {
    last = null;
    step(editor);
    return [name, last !== null && headingsMayHaveChanged(last)];
  });
}

const textIn = (index: number) => (($getRoot().getFirstChildOrThrow() as ElementNode).getChildAtIndex(index) as ElementNode).getFirstDescendant();

describe("the table of contents reads the headings again", () => {
  it("after a change to a heading, to the blocks or to the whole document, and not after typing elsewhere or a caret move", () => {
    const other = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
    other.update(build, { discrete: true });
    expect(
      decisions([
        ["typing in a paragraph", (ed) => ed.update(() => { const t = textIn(1); if ($isTextNode(t)) t.setTextContent("text, typed"); }, { discrete: true })],
        ["the caret moved", (ed) => ed.update(() => { const t = textIn(1); if ($isTextNode(t)) t.select(2, 2); }, { discrete: true })],
        ["typing in a heading", (ed) => ed.update(() => { const t = textIn(0); if ($isTextNode(t)) t.setTextContent("Introduction"); }, { discrete: true })],
        ["a block added", (ed) => ed.update(() => { ($getRoot().getFirstChildOrThrow() as ElementNode).append($createParagraphNode()); }, { discrete: true })],
        ["a heading removed", (ed) => ed.update(() => { ($getRoot().getFirstChildOrThrow() as ElementNode).getFirstChildOrThrow().remove(); }, { discrete: true })],
        ["the document put back whole", (ed) => ed.setEditorState(ed.parseEditorState(JSON.stringify(other.getEditorState().toJSON())))],
      ]),
    ).toEqual([
      ["typing in a paragraph", false],
      ["the caret moved", false],
      ["typing in a heading", true],
      ["a block added", true],
      ["a heading removed", true],
      ["the document put back whole", true],
    ]);
  });
});
