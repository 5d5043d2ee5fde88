// @vitest-environment jsdom
import { createEditor } from "lexical";
import { describe, expect, it } from "vitest";

import { EDITOR_NODES } from "../../editorNodes";
import { $countPages, $countWords, countsText } from "../counts";

const text = (t: string) => ({ type: "text", version: 1, text: t, format: 0, mode: "normal", style: "", detail: 0 });
const para = (...children: unknown[]) => ({ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children });
const page = (...children: unknown[]) => ({ type: "page", version: 1, page: {}, children });

function counts(rootChildren: unknown[]): [number, number] {
  const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
  editor.setEditorState(editor.parseEditorState(JSON.stringify({ root: { type: "root", version: 1, children: rootChildren } })));
  return editor.getEditorState().read(() => [$countWords(), $countPages()]);
}

describe("the more menu's counts", () => {
  it.each([
    ["an empty page", [page(para())], [0, 1]],
    ["one word", [page(para(text("Hello")))], [1, 1]],
    ["words split across formatted runs count per run", [page(para(text("two "), text("words")))], [2, 1]],
    ["spaces, tabs and line breaks are no words", [page(para(text("  a\tb  ")), para(text("   ")))], [2, 1]],
    ["a line break between words", [page(para(text("one"), { type: "linebreak", version: 1 }, text("two")))], [2, 1]],
    ["three pages", [page(para(text("a b c"))), page(para()), page(para(text("d")))], [4, 3]],
    ["a block outside pages is no page", [page(para(text("x"))), { type: "divider", version: 1, payload: {} }], [1, 1]],
    ["a list's items", [page({ type: "list", version: 1, listType: "bullet", start: 1, tag: "ul", format: "", indent: 0, direction: "ltr", children: [
      { type: "listitem", version: 1, value: 1, format: "", indent: 0, direction: "ltr", children: [text("first item")] },
      { type: "listitem", version: 1, value: 2, format: "", indent: 0, direction: "ltr", children: [text("second")] },
    ] })], [3, 1]],
  ])("counts %s", (_name, children, expected) => {
    expect(counts(children)).toEqual(expected);
  });

  it.each([
    [1, 1, "1 word · 1 page"],
    [2, 3, "2 words · 3 pages"],
    [0, 0, "0 words · 0 pages"],
    [12345, 2, `${(12345).toLocaleString()} words · 2 pages`],
  ])("reads %d words and %d pages as %s", (words, pages, shown) => {
    expect(countsText(words, pages)).toBe(shown);
  });
});
