// Reading the rendered pages: each page's blocks with their heights, and
// where a paragraph or list is cut when the plan asks.
import { $getNodeByKey, $getRoot, $isElementNode, type LexicalEditor, type LexicalNode } from "lexical";

import { contentWidth } from "../format/page";
import { $isPageNode } from "../nodes/PageNode";
import { LIST_INDEX_PREFIX } from "./constants";
import { keepHeight, keptHeight, type DrawnHeight, type HeightCache } from "./heights";
import type { MeasuredPage, SplitAt, SplitProposal } from "./plan";
import { findTextCut, tailHeightOf } from "./textSplit";

/** The measured pages, and where a block is cut when the plan asks (reading the same layout). */
export interface Measurement {
  pages: MeasuredPage[];
  splitAt?: SplitAt;
}

export type MeasurePages = (editor: LexicalEditor) => Measurement | null;

// A block as the cut reads it: its box on screen, the zoom, and its margins in layout px.
interface DrawnBox {
  rect: DOMRect;
  scale: number;
  margins: number;
}

function boxOf(el: HTMLElement): DrawnBox {
  const style = getComputedStyle(el);
  const rect = el.getBoundingClientRect();
  const scale = el.offsetHeight > 0 ? rect.height / el.offsetHeight : 1;
  return { rect, scale, margins: (parseFloat(style.marginTop) || 0) + (parseFloat(style.marginBottom) || 0) };
}

/**
 * The on-screen line its box must end above for the head, with both its
 * margins, to fill `space` layout px; null when not even the margins fit.
 */
function limitOf(box: DrawnBox, space: number): number | null {
  const room = space - box.margins;
  return room > 0 ? box.rect.top + room * box.scale : null;
}

/**
 * The tail's height: from the top of its first line to the block's bottom,
 * with the room the block has above its first line (its padding and the
 * line's leading), which the tail, drawn alike, has too.
 */
function tailFrom(box: DrawnBox, firstLineTop: number, tailLineTop: number): number {
  const above = Math.max(0, firstLineTop - box.rect.top);
  return tailHeightOf(box.rect.bottom - tailLineTop + above, box.scale, box.margins);
}

/**
 * The drawn text of each of the paragraph's own text runs, with the run's
 * position among them, as the split will count them. Text that a block
 * inside the paragraph draws (a chart's title, an equation) is not among
 * them: the split cannot cut there. Empty runs are left out.
 */
export function splitRunsOf(editor: LexicalEditor, paragraph: LexicalNode): { text: Text; index: number }[] {
  if (!$isElementNode(paragraph)) return [];
  const runs: { text: Text; index: number }[] = [];
  paragraph.getAllTextNodes().forEach((run, index) => {
    const el = editor.getElementByKey(run.getKey());
    // A run is drawn as an element holding its text: that text is its first
    // child, found without a walk of the element.
    const first = el?.firstChild;
    const text = first instanceof Text ? first : el ? document.createTreeWalker(el, NodeFilter.SHOW_TEXT).nextNode() : null;
    if (text instanceof Text && text.length > 0) runs.push({ text, index });
  });
  return runs;
}

// One range serves every read of a pass: each live range is one more the
// browser updates on every change to the document, and a pass's cuts read
// a hundred or more; it is let go of the text once the cut is read.
let probe: Range | null = null;

function rangeRects(node: Text, start: number, end: number): DOMRectList | DOMRect[] {
  probe ??= document.createRange();
  probe.setStart(node, start);
  probe.setEnd(node, end);
  const rects = probe.getClientRects();
  return rects.length > 0 ? rects : [probe.getBoundingClientRect()];
}

function releaseProbe(): void {
  probe?.setStart(document, 0);
  probe?.collapse(true);
}

/**
 * The bottom of the text of `node` from its start to `offset` (at least 1):
 * that of the line its last character is drawn on, read from that character
 * alone, as a range over all the text before it costs a rectangle per line;
 * a character drawn as nothing (white space the browser folded away) is
 * read with the text before it. `seen` receives the character's own
 * rectangles, so the cut need not read the tail's first character again.
 */
const rangeBottom = (node: Text, offset: number, seen?: Map<number, DOMRectList>) => {
  probe ??= document.createRange();
  probe.setStart(node, offset - 1);
  probe.setEnd(node, offset);
  const own = probe.getClientRects();
  if (own.length > 0) seen?.set(offset - 1, own);
  const rects = own.length > 0 ? own : rangeRects(node, 0, offset);
  return rects[rects.length - 1].bottom;
};

const rangeTop = (node: Text, start: number, end: number) => rangeRects(node, start, end)[0].top;

// Runs shorter than this are halved at once: a guess would save no read.
const GUESS_FROM_LENGTH = 16;

/**
 * Where the text of `node` likely crosses `limit`: its lines are read at
 * once, and the characters are shared out by the width of the lines that
 * fit, as a line of text is about as wide as its characters.
 */
function guessCut(node: Text, limit: number): number | null {
  if (node.length < GUESS_FROM_LENGTH) return null;
  const lines = rangeRects(node, 0, node.length);
  let fitting = 0;
  let total = 0;
  for (const line of lines) {
    total += line.width;
    if (line.bottom <= limit) fitting += line.width;
  }
  return total > 0 ? Math.round((node.length * fitting) / total) : null;
}

/** Where a paragraph drawn as `el`, with the given runs, is cut to fit `space` layout px. */
export function textSplitOf(el: HTMLElement, space: number, runs: { text: Text; index: number }[]): SplitProposal | null {
  if (runs.length === 0) return null;
  const box = boxOf(el);
  const limit = limitOf(box, space);
  // A paragraph with no text of its own (only an image, say) cannot be cut.
  if (limit === null || runs.length === 0) return null;
  try {
    const first = rangeRects(runs[0].text, 0, 1);
    // Not even the first line fits (the page has less than a line left): no
    // cut, found without searching the text for one.
    if (first[first.length - 1].bottom > limit) return null;
    // The characters read in the run being searched, by offset.
    const seen = new Map<number, DOMRectList>();
    let searched = -1;
    const bottomOf = (i: number, offset: number) => {
      if (i !== searched) {
        searched = i;
        seen.clear();
      }
      return rangeBottom(runs[i].text, offset, seen);
    };
    const cut = findTextCut({ lengths: runs.map((r) => r.text.length), bottomOf, guess: (i, l) => guessCut(runs[i].text, l) }, limit);
    if (!cut) return null;
    const at = runs[cut.textNodeIndex].text;
    const tailTop = searched === cut.textNodeIndex ? seen.get(cut.offset)?.[0]?.top : undefined;
    const tailHeight = tailFrom(box, first[0].top, tailTop ?? rangeTop(at, cut.offset, cut.offset + 1));
    return { granularity: "text", textNodeIndex: runs[cut.textNodeIndex].index, offset: cut.offset, tailHeight };
  } finally {
    releaseProbe();
  }
}

export function listSplitOf(el: HTMLElement, space: number): SplitProposal | null {
  const items = [...el.children].filter((c): c is HTMLElement => c.tagName === "LI");
  if (items.length < 2) return null;
  const box = boxOf(el);
  const limit = limitOf(box, space);
  if (limit === null) return null;
  let n = -1;
  for (let i = 0; i < items.length - 1; i++) {
    if (items[i].getBoundingClientRect().bottom > limit) break;
    n = i;
  }
  if (n < 0) return null;
  const tailHeight = tailFrom(box, items[0].getBoundingClientRect().top, items[n + 1].getBoundingClientRect().top);
  return { granularity: "list", afterChildKey: `${LIST_INDEX_PREFIX}${n}`, tailHeight };
}

function splitFor(editor: LexicalEditor, node: LexicalNode, el: HTMLElement, space: number): SplitProposal | null {
  const type = node.getType();
  if (type === "paragraph") return textSplitOf(el, space, splitRunsOf(editor, node));
  if (type === "list") return listSplitOf(el, space);
  return null;
}

/** Where the drawn block is cut to fill `space` px, read when the plan asks. */
export function drawnSplitAt(editor: LexicalEditor): SplitAt {
  return (block, space) =>
    editor.getEditorState().read(() => {
      const node = $getNodeByKey(block.key);
      const el = node ? editor.getElementByKey(block.key) : null;
      return node && el ? splitFor(editor, node, el, space) : null;
    });
}

/** How a block is drawn now: its height with margins, and whether it is out of the flow. */
export function readDrawn(el: HTMLElement, width: number): DrawnHeight {
  const style = getComputedStyle(el);
  const margins = (parseFloat(style.marginTop) || 0) + (parseFloat(style.marginBottom) || 0);
  const absolute = style.position === "absolute";
  return { el, width, margins, absolute, height: absolute ? 0 : el.offsetHeight + margins };
}

/**
 * The rendered pages, or null when any page is missing or not laid out (a
 * hidden editor). With a cache, a block whose height is kept is not read.
 */
export function measureRenderedPages(editor: LexicalEditor, cache?: HeightCache): Measurement | null {
  const pages = editor.getEditorState().read(() => {
    const pages: MeasuredPage[] = [];
    for (const node of $getRoot().getChildren()) {
      if (!$isPageNode(node)) continue;
      const dom = editor.getElementByKey(node.getKey());
      if (!dom || dom.offsetHeight === 0) return null;
      const children = node.getChildren();
      const payload = node.getPage();
      const width = contentWidth(payload);
      const page: MeasuredPage = { id: node.getKey(), payload, blocks: [], ...(node.hasBreakBefore() ? { breakBefore: true } : {}) };
      // Each block by its own element: the editor may draw elements of its
      // own between them (a caret holder beside a block), which take no room.
      for (const child of children) {
        const key = child.getKey();
        const el = editor.getElementByKey(key);
        if (!el) continue;
        let drawn = cache ? keptHeight(cache, key, el, width) : null;
        if (!drawn) {
          drawn = readDrawn(el, width);
          if (cache) keepHeight(cache, key, drawn);
        }
        if (drawn.absolute) continue;
        page.blocks.push({ key, height: drawn.height, type: child.getType() });
      }
      pages.push(page);
    }
    return pages;
  });
  return pages ? { pages, splitAt: drawnSplitAt(editor) } : null;
}
