// @vitest-environment jsdom
import { $createLinkNode } from "@lexical/link";
import {
  $createParagraphNode,
  $createRangeSelection,
  $createTextNode,
  $getNodeByKey,
  $getRoot,
  $getSelection,
  $isRangeSelection,
  $setSelection,
  createEditor,
  type LexicalEditor,
  type TextNode,
} from "lexical";
import { describe, expect, it } from "vitest";

import { $createPageNode } from "../../nodes/PageNode";
import { EDITOR_NODES } from "../../editorNodes";
import { $applyReflow } from "../../paging/apply";
import { $collectMatches, $nextMatchIndex, $replaceAll, $replaceOne, matchesIn } from "../findReplace";

const editorWith = (build: () => void): LexicalEditor => {
  const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
  editor.update(build, { discrete: true });
  return editor;
};
const run = <T,>(editor: LexicalEditor, fn: () => T): T => {
  let out: T;
  editor.update(() => {
    out = fn();
  }, { discrete: true });
  return out!;
};
const findText = (t: string): TextNode => $getRoot().getAllTextNodes().find((n) => n.getTextContent() === t)!;
const caretAt = (t: string, offset: number) => findText(t).select(offset, offset);
/** Finds the next match as the bar does: the first at or after the selection, then selects it. */
const findNext = (editor: LexicalEditor, find: string): string =>
  run(editor, () => {
    const matches = $collectMatches(find);
    const m = matches[$nextMatchIndex(matches)];
    const node = $getNodeByKey(m.key) as TextNode;
    node.select(m.start, m.end);
    return `${node.getTextContent()}@${m.start}`;
  });
const stored = (editor: LexicalEditor) =>
  editor.getEditorState().read(() =>
    $getRoot().getAllTextNodes().map((n) => [n.getTextContent(), n.getFormat(), n.getStyle(), n.getParentOrThrow().getType()]),
  );

describe("matching", () => {
  it.each([
    ["ignores case", "Apple apple APPLE", "apple", [[0, 5], [6, 11], [12, 17]]],
    ["never overlaps", "aaaa", "aa", [[0, 2], [2, 4]]],
    ["takes the find text literally", "a.b axb (c) [d]", "a.b", [[0, 3]]],
    ["takes brackets literally", "(c) [d] {e}", "[d]", [[4, 7]]],
    ["finds nothing for an empty text", "abc", "", []],
    ["finds nothing in a shorter text", "ab", "abc", []],
  ])("%s", (_case, text, find, expected) => {
    expect(matchesIn(text, find)).toEqual(expected);
  });
});

describe("the next match", () => {
  it("follows document order, not the order the runs were made in", () => {
    // Page 2's run is made first, so its key sorts before page 1's.
    const editor = editorWith(() => {
      const second = $createParagraphNode().append($createTextNode("x two"));
      const first = $createParagraphNode().append($createTextNode("x one"));
      $getRoot().append($createPageNode().append(first), $createPageNode().append(second));
    });
    run(editor, () => caretAt("x one", 3));
    expect(findNext(editor, "x")).toBe("x two@0");
    expect(findNext(editor, "x")).toBe("x one@0");
  });

  it("goes through three pages in order and wraps to the first", () => {
    const editor = editorWith(() => {
      for (const words of ["cat on page one", "no match here", "a cat and a cat", "last cat"]) {
        $getRoot().append($createPageNode().append($createParagraphNode().append($createTextNode(words))));
      }
    });
    run(editor, () => caretAt("cat on page one", 0));
    const visits = [1, 2, 3, 4, 5].map(() => findNext(editor, "CAT"));
    expect(visits).toEqual(["cat on page one@0", "a cat and a cat@2", "a cat and a cat@12", "last cat@5", "cat on page one@0"]);
  });

  it("keeps document order after the page reflow splits a paragraph onto the next page", () => {
    let paragraphKey = "";
    let secondPage = "";
    const editor = editorWith(() => {
      const p = $createParagraphNode().append($createTextNode("find me early and find me late"));
      const next = $createPageNode().append($createParagraphNode().append($createTextNode("find me on page two")));
      $getRoot().append($createPageNode().append(p), next);
      paragraphKey = p.getKey();
      secondPage = next.getKey();
    });
    editor.update(() => {
      $applyReflow([
        { op: "split", blockKey: paragraphKey, tailId: "__reflow_0", textNodeIndex: 0, offset: 18, tailHeight: 20 },
        { op: "move", blockKey: "__reflow_0", targetPageId: secondPage, position: "start" },
      ]);
    }, { discrete: true });
    run(editor, () => caretAt("find me early and ", 10));
    // The tail, made last, now opens page two: it comes before page two's own text.
    expect(findNext(editor, "find me")).toBe("find me late@0");
    expect(findNext(editor, "find me")).toBe("find me on page two@0");
  });

  it("starts after a selected match, so finding again moves on", () => {
    const editor = editorWith(() => {
      $getRoot().append($createPageNode().append($createParagraphNode().append($createTextNode("one one one"))));
    });
    run(editor, () => caretAt("one one one", 0));
    expect([1, 2, 3, 4].map(() => findNext(editor, "one"))).toEqual(["one one one@0", "one one one@4", "one one one@8", "one one one@0"]);
  });
});

describe("replacing", () => {
  it("replaces the match holding the caret; the replacement is plain and the text around keeps its format and style", () => {
    const editor = editorWith(() => {
      const bold = $createTextNode("say hello world").setFormat(1).setStyle("color: red");
      $getRoot().append($createPageNode().append($createParagraphNode().append($createTextNode("hello "), bold)));
    });
    run(editor, () => caretAt("say hello world", 7));
    expect(run(editor, () => $replaceOne("HELLO", "bye"))).toBe(true);
    expect(stored(editor)).toEqual([
      ["hello ", 0, "", "paragraph"],
      ["say ", 1, "color: red", "paragraph"],
      ["bye", 0, "", "paragraph"],
      [" world", 1, "color: red", "paragraph"],
    ]);
    // The caret is after the replacement.
    const caret = editor.getEditorState().read(() => {
      const s = $getSelection();
      return $isRangeSelection(s) ? [s.anchor.getNode().getTextContent(), s.anchor.offset] : null;
    });
    expect(caret).toEqual(["bye", 3]);
  });

  it("replaces the first match when the caret holds none, and keeps a replacement inside its link", () => {
    const editor = editorWith(() => {
      const link = $createLinkNode("https://example.org").append($createTextNode("the old site"));
      $getRoot().append($createPageNode().append($createParagraphNode().append($createTextNode("Visit "), link)));
      $setSelection(null);
    });
    expect(run(editor, () => $replaceOne("old", "new"))).toBe(true);
    expect(stored(editor)).toEqual([
      ["Visit ", 0, "", "paragraph"],
      ["the new site", 0, "", "link"],
    ]);
  });

  it("replaces all of a letter that occurs three times in one word", () => {
    const editor = editorWith(() => {
      $getRoot().append($createPageNode().append($createParagraphNode().append($createTextNode("banana").setFormat(2))));
    });
    expect(run(editor, () => $replaceAll("a", "o"))).toBe(3);
    expect(run(editor, () => $getRoot().getTextContent())).toBe("bonono");
    expect(run(editor, () => $collectMatches("a"))).toEqual([]);
    // The kept letters stay italic; the replacements are plain.
    expect(stored(editor).map(([t, f]) => `${t}:${f}`)).toEqual(["b:2", "o:0", "n:2", "o:0", "n:2", "o:0"]);
  });

  it("replaces all across pages in one go, also with a replacement that holds the find text, or with nothing", () => {
    const editor = editorWith(() => {
      for (const words of ["ab ab", "ab", "xx"]) $getRoot().append($createPageNode().append($createParagraphNode().append($createTextNode(words))));
    });
    expect(run(editor, () => $replaceAll("ab", "abab"))).toBe(3);
    expect(run(editor, () => $getRoot().getTextContent())).toBe("abab abab\n\nabab\n\nxx");
    expect(run(editor, () => $replaceAll("ab", ""))).toBe(6);
    expect(run(editor, () => $getRoot().getTextContent())).toBe(" \n\n\n\nxx");
  });

  it("does nothing for an empty find text or no match", () => {
    const editor = editorWith(() => {
      $getRoot().append($createPageNode().append($createParagraphNode().append($createTextNode("text"))));
    });
    expect(run(editor, () => $replaceOne("", "x"))).toBe(false);
    expect(run(editor, () => $replaceAll("", "x"))).toBe(0);
    expect(run(editor, () => $replaceOne("zzz", "x"))).toBe(false);
    expect(stored(editor)).toEqual([["text", 0, "", "paragraph"]]);
  });

  it("finds from a caret that stands between blocks", () => {
    const editor = editorWith(() => {
      const page = $createPageNode().append(
        $createParagraphNode().append($createTextNode("word one")),
        $createParagraphNode(),
        $createParagraphNode().append($createTextNode("word two")),
      );
      $getRoot().append(page);
      const s = $createRangeSelection();
      s.anchor.set(page.getKey(), 1, "element");
      s.focus.set(page.getKey(), 1, "element");
      $setSelection(s);
    });
    expect(findNext(editor, "word")).toBe("word two@0");
  });
});
