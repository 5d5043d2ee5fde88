// @vitest-environment jsdom
import { $getRoot, type ElementNode, type LexicalEditor } from "lexical";
import { afterEach, describe, expect, it, vi } from "vitest";

import { editorOf, storedDoc, storedPage } from "../../assist/tests/editorFixture";
import { splitRunsOf, textSplitOf } from "../measure";

const run = (text: string) => ({ type: "text", version: 1, text, format: 0, mode: "normal", style: "", detail: 0 });
const chart = { type: "chart-block", version: 1, payload: { config: { type: "bar", title: "Sales", data: [] } } };
const storedParagraph = (...children: unknown[]) => ({ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children });

// A paragraph "aaaa", a chart drawing "CHART HEADER" inside it, then "bbbb".
function drawnParagraph(): { editor: LexicalEditor; el: HTMLElement; paragraph: () => ElementNode } {
  const editor = editorOf(storedDoc(storedPage(storedParagraph(run("aaaa"), chart, run("bbbb")))), true);
  const paragraph = () => ($getRoot().getFirstChildOrThrow() as ElementNode).getFirstChildOrThrow() as ElementNode;
  const { el, chartEl } = editor.getEditorState().read(() => {
    const p = paragraph();
    return { el: editor.getElementByKey(p.getKey())!, chartEl: editor.getElementByKey(p.getChildAtIndex(1)!.getKey())! };
  });
  chartEl.textContent = "CHART HEADER";
  return { editor, el, paragraph };
}

// Each character of the drawn text is a 10 px line of its own, from the paragraph's top at 0.
function layOutOneCharacterPerLine(el: HTMLElement): void {
  const texts: Text[] = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n as Text);
  const before = new Map<Text, number>();
  texts.reduce((sum, t) => (before.set(t, sum), sum + t.length), 0);
  vi.spyOn(el, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 500, 1000));
  Object.defineProperty(Range.prototype, "getClientRects", {
    configurable: true,
    value(this: Range) {
      const bottom = ((before.get(this.endContainer as Text) ?? 0) + this.endOffset) * 10;
      return [{ bottom }];
    },
  });
}

afterEach(() => vi.restoreAllMocks());

describe("cutting a paragraph that holds a block", () => {
  it("counts only the paragraph's own runs, not the text the block draws", () => {
    const { editor, el, paragraph } = drawnParagraph();
    const runs = editor.getEditorState().read(() => splitRunsOf(editor, paragraph()));
    expect(runs.map((r) => [r.text.data, r.index])).toEqual([["aaaa", 0], ["bbbb", 1]]);
    expect(el.textContent).toContain("CHART HEADER");
  });

  it.each([
    // 18 lines fit: the block's 12 characters stand before "bbbb", whose first 2 fit.
    ["in the run after the block", 180, { textNodeIndex: 1, offset: 2 }],
    // 10 lines fit: the limit falls in the block's own text, where no cut can be made.
    ["inside the block's drawing: no cut", 100, null],
    // The first run is cut as before.
    ["in the run before the block", 25, { textNodeIndex: 0, offset: 2 }],
  ])("at the run and offset the reflow will cut: %s", (_case, space, expected) => {
    const { editor, el, paragraph } = drawnParagraph();
    layOutOneCharacterPerLine(el);
    const split = editor.getEditorState().read(() => textSplitOf(el, space, splitRunsOf(editor, paragraph())));
    expect(split === null ? null : { textNodeIndex: split.granularity === "text" ? split.textNodeIndex : -1, offset: split.granularity === "text" ? split.offset : -1 }).toEqual(expected);
  });
});

describe("the height of the tail a cut leaves", () => {
  // One run of 40 characters drawn as 4 lines of 10, each line box 20 px with its text
  // from 4 to 16 px inside it; the paragraph is 80 px high with a bottom margin of 8.
  function drawnLines(): { el: HTMLElement; runs: { text: Text; index: number }[] } {
    const el = document.createElement("p");
    el.style.margin = "0 0 8px";
    const text = document.createTextNode("x".repeat(40));
    el.append(text);
    document.body.append(el);
    vi.spyOn(el, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 500, 80));
    vi.spyOn(el, "offsetHeight", "get").mockReturnValue(80);
    Object.defineProperty(Range.prototype, "getClientRects", {
      configurable: true,
      value(this: Range) {
        const line = (offset: number) => Math.floor(Math.max(0, offset) / 10);
        const first = line(this.startOffset);
        const last = line(this.endOffset - 1);
        // Each line as wide as the characters of the range drawn on it, 8 px each.
        const width = (n: number) => 8 * (Math.min(this.endOffset, (n + 1) * 10) - Math.max(this.startOffset, n * 10));
        return Array.from({ length: last - first + 1 }, (_, i) => ({ top: (first + i) * 20 + 4, bottom: (first + i) * 20 + 16, width: width(first + i) }));
      },
    });
    return { el, runs: [{ text, index: 0 }] };
  }

  it.each([
    // 48 px of room less the 8 px margin: two lines fit; the two left are 40 px and the margin.
    ["two lines of four", 48, { offset: 20, tailHeight: 48 }],
    ["three lines of four", 68, { offset: 30, tailHeight: 28 }],
    // The margin alone does not leave a line: no cut.
    ["less than a line", 20, null],
  ])("%s", (_case, space, expected) => {
    const { el, runs } = drawnLines();
    const split = textSplitOf(el, space, runs);
    expect(split && split.granularity === "text" ? { offset: split.offset, tailHeight: split.tailHeight } : null).toEqual(expected);
    el.remove();
  });

  it("reads only the first line when not even that fits, and searches the text when a cut is made", () => {
    const { el, runs } = drawnLines();
    const drawn = Object.getOwnPropertyDescriptor(Range.prototype, "getClientRects")!.value as (this: Range) => unknown;
    let reads = 0;
    Object.defineProperty(Range.prototype, "getClientRects", {
      configurable: true,
      value(this: Range) {
        reads++;
        return drawn.call(this);
      },
    });
    expect(textSplitOf(el, 20, runs)).toBeNull();
    expect(reads).toBe(1);
    reads = 0;
    expect(textSplitOf(el, 48, runs)).toMatchObject({ offset: 20 });
    expect(reads).toBeGreaterThan(2);
    el.remove();
  });

  it("answers no cut for a paragraph with no text of its own", () => {
    const { el } = drawnLines();
    expect(textSplitOf(el, 48, [])).toBeNull();
    el.remove();
  });
});
