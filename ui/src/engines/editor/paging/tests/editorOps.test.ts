// @vitest-environment jsdom
import { $createListItemNode, $createListNode, $isListNode, type ListNode } from "@lexical/list";
import { $createLinkNode } from "@lexical/link";
import { $createParagraphNode, $getSelection, $isRangeSelection, $createTextNode, $getRoot, $setSelection, createEditor, type LexicalEditor, type TextNode } from "lexical";
import { afterEach, describe, expect, it, vi } from "vitest";

import { $createPageNode, $isPageNode, type PageNode } from "../../nodes/PageNode";
import { EDITOR_NODES } from "../../editorNodes";
import { TocNode } from "../../blocks/toc/kind";
import { $applyReflow } from "../apply";
import { $wrapRootInPage, wrapEditorOnce } from "../FirstPageWrap";
import { $pageOf, addPage, deletePage, duplicatePage, insertPageBreak } from "../pageCommands";
import { startReflow } from "../PageReflow";
import type { MeasuredPage } from "../plan";

const editorOf = (build: () => void): LexicalEditor => {
  const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
  editor.update(build, { discrete: true });
  return editor;
};
const para = (...texts: string[]) => {
  const p = $createParagraphNode();
  for (const t of texts) p.append($createTextNode(t));
  return p;
};
const pageWith = (...children: ReturnType<typeof para>[]) => $createPageNode().append(...children) as PageNode;
const shape = (editor: LexicalEditor) =>
  editor.getEditorState().read(() =>
    $getRoot().getChildren().map((page) => ($isPageNode(page) ? page.getChildren().map((c) => c.getTextContent()) : page.getType())),
  );
const key = (editor: LexicalEditor, at: (pages: PageNode[]) => { getKey(): string }) =>
  editor.getEditorState().read(() => at($getRoot().getChildren() as PageNode[]).getKey());

describe("wrapping a page-less document", () => {
  it("moves every root child into one default page, in order", () => {
    const editor = editorOf(() => $getRoot().append(para("a"), para("b")));
    editor.update($wrapRootInPage, { discrete: true });
    expect(shape(editor)).toEqual([["a", "b"]]);
    const page = editor.getEditorState().read(() => ($getRoot().getFirstChild() as PageNode).getPage());
    expect([page.size, page.orientation]).toEqual(["letter", "portrait"]);
  });

  it("leaves a paged document alone and wraps once per editor, without reporting an edit", () => {
    const editor = editorOf(() => $getRoot().append(pageWith(para("x"))));
    const tags: string[][] = [];
    editor.registerUpdateListener(({ tags: t }) => tags.push([...t]));
    wrapEditorOnce(editor);
    wrapEditorOnce(editor);
    expect(shape(editor)).toEqual([["x"]]);
    expect(tags.every((t) => t.includes("history-merge"))).toBe(true);
  });
});

describe("applying a reflow", () => {
  it("splits a paragraph at a text offset into a new paragraph on a new page, keeping format and order", () => {
    let pKey = "", pageKey = "";
    const editor = editorOf(() => {
      const p = para("one two ", "three four");
      p.append($createLinkNode("https://e.org").append($createTextNode("link text")), $createTextNode(" end"));
      p.setFormat("center");
      const page = pageWith(para("first"), p);
      $getRoot().append(page);
      pKey = p.getKey();
      pageKey = page.getKey();
    });
    editor.update(() => $applyReflow([
      { op: "split", blockKey: pKey, tailId: "__reflow_1", textNodeIndex: 1, offset: 5, tailHeight: 20 },
      { op: "createPage", pageId: "__reflow_0", afterPageId: pageKey, payload: { ...$createPageNode().getPage(), headerText: "H" } },
      { op: "move", blockKey: "__reflow_1", targetPageId: "__reflow_0", position: "start" },
    ]), { discrete: true });
    expect(shape(editor)).toEqual([["first", "one two three fourlink "], ["text end"]]);
    editor.getEditorState().read(() => {
      const second = $getRoot().getLastChild() as PageNode;
      expect(second.getPage().headerText).toBe("H");
      const tail = second.getFirstChild() as ReturnType<typeof para>;
      expect(tail.getFormatType()).toBe("center");
      expect(tail.getFirstChild()?.getType()).toBe("link");
    });
  });

  // A paragraph of marked runs and a link, cut with the caret elsewhere (the
  // text is cut plainly) and with it in the paragraph (the editor's split,
  // which carries the caret): both leave the same document.
  describe("cutting text the same way wherever the caret is", () => {
    const build = (caretAt: "elsewhere" | "before" | "after" | "none") => {
      let pKey = "";
      const editor = editorOf(() => {
        const bold = $createTextNode("bold words here").setFormat("bold").setStyle("color: red");
        const p = para("plain start ");
        p.append(bold, $createLinkNode("https://e.org").append($createTextNode("link words"), $createTextNode(" more")), $createTextNode(" end"));
        const other = para("other");
        $getRoot().append(pageWith(other, p));
        pKey = p.getKey();
        if (caretAt === "elsewhere") (other.getFirstChildOrThrow() as TextNode).select(2, 2);
        // The caret in the run that is cut, before and after the cut (offset 5 of "bold words here").
        if (caretAt === "before") bold.select(2, 2);
        if (caretAt === "after") bold.select(9, 9);
        if (caretAt === "none") $setSelection(null);
      });
      return { editor, pKey };
    };
    const cut = (editor: LexicalEditor, pKey: string, textNodeIndex: number, offset: number) =>
      editor.update(() => $applyReflow([{ op: "split", blockKey: pKey, tailId: "__reflow_1", textNodeIndex, offset, tailHeight: 20 }]), { discrete: true });
    const doc = (editor: LexicalEditor) => JSON.stringify(editor.getEditorState().toJSON());
    const caret = (editor: LexicalEditor) =>
      editor.getEditorState().read(() => {
        const s = $getSelection();
        return $isRangeSelection(s) ? [s.anchor.getNode().getTextContent(), s.anchor.offset] : null;
      });

    it.each([
      ["in a marked run", 1, 5, ["other", "plain start bold ", "words herelink words more end"]],
      ["inside a link", 2, 4, ["other", "plain start bold words herelink", " words more end"]],
      // The link's two runs are one text node once the editor has normalized them.
      ["in the last run", 3, 2, ["other", "plain start bold words herelink words more e", "nd"]],
    ])("%s", (_case, textNodeIndex, offset, blocks) => {
      const docs = (["elsewhere", "none", "before", "after"] as const).map((at) => {
        const { editor, pKey } = build(at);
        cut(editor, pKey, textNodeIndex, offset);
        expect(shape(editor)).toEqual([blocks]);
        return doc(editor);
      });
      expect(new Set(docs).size).toBe(1);
    });

    it("keeps the caret on its side of a cut through its run", () => {
      for (const [at, expected] of [["before", ["bold ", 2]], ["after", ["words here", 4]], ["elsewhere", ["other", 2]]] as const) {
        const { editor, pKey } = build(at);
        cut(editor, pKey, 1, 5);
        expect(caret(editor)).toEqual(expected);
      }
    });
  });

  it("splits a list between items, numbering the tail on", () => {
    let listKey = "", nextKey = "";
    const editor = editorOf(() => {
      const list = $createListNode("number", 3).append(...["a", "b", "c", "d"].map((t) => $createListItemNode().append($createTextNode(t))));
      const next = pageWith(para("z"));
      $getRoot().append(pageWith(para("first"), list as never), next);
      listKey = list.getKey();
      nextKey = next.getKey();
    });
    editor.update(() => $applyReflow([
      { op: "split", blockKey: listKey, tailId: "__reflow_0", afterChildKey: "__domidx:1", tailHeight: 40 },
      { op: "move", blockKey: "__reflow_0", targetPageId: nextKey, position: "start" },
    ]), { discrete: true });
    expect(shape(editor)).toEqual([["first", "a\n\nb"], ["c\n\nd", "z"]]);
    editor.getEditorState().read(() => {
      const tail = ($getRoot().getLastChild() as PageNode).getFirstChild() as ListNode;
      expect($isListNode(tail) && [tail.getListType(), tail.getStart()]).toEqual(["number", 5]);
    });
  });

  it("keeps the order of blocks moved together, skips missing nodes, and ends a receiving page with a paragraph when its last block takes no caret", () => {
    const keys: string[] = [];
    const editor = editorOf(() => {
      const blocks = ["a", "b", "c"].map((t) => para(t));
      const list = $createListNode("bullet").append($createListItemNode().append($createTextNode("l")));
      const toc = new TocNode();
      $getRoot().append(pageWith(...blocks, list as never), pageWith(para("d")), $createPageNode().append(toc));
      keys.push(...blocks.map((b) => b.getKey()), list.getKey(), toc.getKey());
    });
    const second = key(editor, (p) => p[1]);
    const first = key(editor, (p) => p[0]);
    editor.update(() => $applyReflow([
      { op: "move", blockKey: keys[1], targetPageId: second, position: "start" },
      { op: "move", blockKey: "gone", targetPageId: second, position: "start" },
      { op: "move", blockKey: keys[2], targetPageId: second, position: "start" },
      { op: "move", blockKey: keys[3], targetPageId: first, position: "end" },
      { op: "move", blockKey: keys[4], targetPageId: second, position: "end" },
    ]), { discrete: true });
    // The list can take the caret; the contents block cannot, so an empty paragraph follows it.
    const types = editor.getEditorState().read(() => ($getRoot().getChildren() as PageNode[]).map((p) => p.getChildren().map((c) => c.getType())));
    expect(shape(editor).slice(0, 2)).toEqual([["a", "l"], ["b", "c", "d", "", ""]]);
    expect(types.slice(0, 2)).toEqual([["paragraph", "list"], ["paragraph", "paragraph", "paragraph", "toc", "paragraph"]]);
  });

  it("removes a continuing page left empty, never a page a break starts nor one that still holds something", () => {
    const editor = editorOf(() => {
      const broken = $createPageNode({}, { breakBefore: true });
      $getRoot().append(pageWith(para("a")), $createPageNode(), broken, $createPageNode(), pageWith(para("z")));
      broken.append(para("kept"));
      broken.getFirstChildOrThrow().remove();
    });
    const pages = editor.getEditorState().read(() => $getRoot().getChildren().map((p) => p.getKey()));
    editor.update(() => $applyReflow(pages.map((pageId) => ({ op: "removePage" as const, pageId }))), { discrete: true });
    expect(shape(editor)).toEqual([["a"], [], ["z"]]);
  });
});

describe("page commands", () => {
  const twoPages = () => editorOf(() => {
    const a = pageWith(para("one"));
    a.setPage({ orientation: "landscape" });
    $getRoot().append(a, pageWith(para("two")));
    (a.getFirstChild() as ReturnType<typeof para>).select(1, 1);
  });

  it("a page break adds a page with the same settings after the caret's page and puts the caret in it", () => {
    const editor = twoPages();
    insertPageBreak(editor);
    expect(shape(editor)).toEqual([["one"], [""], ["two"]]);
    editor.getEditorState().read(() => {
      const pages = $getRoot().getChildren() as PageNode[];
      expect(pages[1].getPage().orientation).toBe("landscape");
      const sel = $getSelection();
      expect($isRangeSelection(sel) && $pageOf(sel.anchor.getNode())?.is(pages[1])).toBe(true);
    });
  });

  it("pages the user makes start with a break that is stored and read back; a page the reflow makes has none", () => {
    const editor = twoPages();
    insertPageBreak(editor);
    addPage(editor);
    duplicatePage(editor, key(editor, (p) => p[0]));
    editor.update(() => $applyReflow([{ op: "createPage", pageId: "__reflow_0", afterPageId: ($getRoot().getLastChild() as PageNode).getKey(), payload: $createPageNode().getPage() }]), { discrete: true });
    const stored = editor.getEditorState().toJSON().root.children as unknown as { breakBefore?: boolean }[];
    // The two pages it started with, the duplicate, the break, the added page and the reflow's.
    expect(stored.map((p) => p.breakBefore ?? false)).toEqual([false, true, true, false, true, false]);
    const reread = editor.parseEditorState(JSON.stringify(editor.getEditorState().toJSON()));
    expect(reread.read(() => ($getRoot().getChildren() as PageNode[]).map((p) => p.hasBreakBefore()))).toEqual([false, true, true, false, true, false]);
  });

  it("a page break outside any page appends a default page", () => {
    const editor = editorOf(() => { const loose = para("loose"); $getRoot().append(loose); loose.select(0, 0); });
    insertPageBreak(editor);
    expect(shape(editor)).toEqual(["paragraph", [""]]);
  });

  it("add, duplicate and delete, never deleting the last page", () => {
    const editor = twoPages();
    addPage(editor);
    expect(shape(editor)).toEqual([["one"], ["two"], [""]]);
    duplicatePage(editor, key(editor, (p) => p[0]));
    expect(shape(editor)).toEqual([["one"], [""], ["two"], [""]]);
    expect(editor.getEditorState().read(() => ($getRoot().getChildren() as PageNode[])[1].getPage().orientation)).toBe("landscape");
    for (let i = 0; i < 5; i++) deletePage(editor, key(editor, (p) => p[0]));
    expect(shape(editor)).toEqual([[""]]);
  });
});

describe("the reflow plugin", () => {
  afterEach(() => vi.useRealTimers());

  it("runs its first pass after 500 ms, follows up while it changes things, and stops when done", () => {
    vi.useFakeTimers();
    const editor = editorOf(() => $getRoot().append(pageWith(para("a"), para("b"), para("c"))));
    let calls = 0;
    // A fake layout: each paragraph is 500 px high, so one fits a page.
    const measure = (ed: LexicalEditor): { pages: MeasuredPage[] } =>
      ed.getEditorState().read(() => {
        calls++;
        return {
          pages: ($getRoot().getChildren() as PageNode[]).map((p) => ({
            id: p.getKey(),
            payload: p.getPage(),
            blocks: p.getChildren().filter((c) => c.getTextContent() !== "").map((c) => ({ key: c.getKey(), height: 500, type: "paragraph" })),
          })),
        };
      });
    const stop = startReflow(editor, measure);
    vi.advanceTimersByTime(499);
    expect(calls).toBe(0);
    vi.advanceTimersByTime(2000);
    expect(shape(editor).map((p) => (p as string[]).filter((t) => t !== ""))).toEqual([["a"], ["b"], ["c"]]);
    const settled = calls;
    vi.advanceTimersByTime(2000);
    expect(calls).toBe(settled);
    stop();
  });

  // Each paragraph with text is `height(call)` px high, an empty one 0; `calls` counts the passes.
  const fakeLayout = (height: (call: number) => number, extra: MeasuredPage["blocks"] = []) => {
    let calls = 0;
    const measure = (ed: LexicalEditor): { pages: MeasuredPage[] } =>
      ed.getEditorState().read(() => {
        calls++;
        return {
          pages: ($getRoot().getChildren() as PageNode[]).map((p, i) => ({
            id: p.getKey(),
            payload: p.getPage(),
            blocks: [
              ...p.getChildren().map((c) => ({ key: c.getKey(), height: c.getTextContent() === "" ? 0 : height(calls), type: "paragraph" })),
              ...(i === 0 ? extra : []),
            ],
          })),
        };
      });
    return { measure, calls: () => calls };
  };

  it.each([
    {
      name: "a plan whose nodes are gone changes nothing and is not followed up",
      // The missing block overflows page 1 and would move to page 2.
      pages: [["a"], []],
      layout: () => fakeLayout(() => 500, [{ key: "gone", height: 1000, type: "paragraph" }]),
      passes: 1,
      after: [["a"], []],
    },
    {
      name: "a layout that never settles gets the pass and one follow-up",
      pages: [["a", "b"]],
      // One paragraph a page, then all on one (the emptied page goes), and again.
      layout: () => fakeLayout((call) => (call % 2 === 1 ? 500 : 10)),
      passes: 2,
      after: [["a", "b"]],
    },
    {
      name: "a document growing by its new pages goes on until it fits, and the last step is checked",
      pages: [Array.from({ length: 20 }, (_, i) => `p${i}`)],
      layout: () => fakeLayout(() => 500),
      // 1 + 8 + 8 + 3 pages, then a pass that finds everything in place.
      passes: 4,
      after: Array.from({ length: 20 }, (_, i) => [`p${i}`]),
    },
  ])("$name", ({ pages, layout, passes, after }) => {
    vi.useFakeTimers();
    const editor = editorOf(() => $getRoot().append(...pages.map((texts) => pageWith(...texts.map((t) => para(t))))));
    const { measure, calls } = layout();
    const stop = startReflow(editor, measure);
    vi.advanceTimersByTime(10_000);
    expect(calls()).toBe(passes);
    expect(shape(editor).map((p) => (p as string[]).filter((t) => t !== ""))).toEqual(after);
    stop();
  });

  it("does nothing while pages are not rendered", () => {
    vi.useFakeTimers();
    const editor = editorOf(() => $getRoot().append(pageWith(para("a"))));
    const stop = startReflow(editor, () => null);
    vi.advanceTimersByTime(2000);
    expect(shape(editor)).toEqual([["a"]]);
    stop();
  });
});
