// Reading the rendered pages: each page's blocks with their heights, and a
// split proposal for a paragraph or list that crosses the page's bottom.
import { $getRoot, type LexicalEditor } from "lexical";

import { contentHeight } from "../format/page";
import { $isPageNode } from "../nodes/PageNode";
import { LIST_INDEX_PREFIX } from "./constants";
import type { MeasuredPage, SplitProposal } from "./plan";
import { findTextCut, tailHeightOf } from "./textSplit";

export type MeasurePages = (editor: LexicalEditor) => MeasuredPage[] | null;

function outerHeight(el: HTMLElement): number {
  const style = getComputedStyle(el);
  return el.offsetHeight + (parseFloat(style.marginTop) || 0) + (parseFloat(style.marginBottom) || 0);
}

/** On-screen top of `el` plus `space` layout px, and the zoom factor. */
function limitOf(el: HTMLElement, space: number): { limit: number; scale: number } {
  const rect = el.getBoundingClientRect();
  const scale = el.offsetHeight > 0 ? rect.height / el.offsetHeight : 1;
  return { limit: rect.top + space * scale, scale };
}

function textNodesOf(el: HTMLElement): Text[] {
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  const found: Text[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if ((n as Text).length > 0) found.push(n as Text);
  return found;
}

function rangeBottom(node: Text, offset: number): number {
  const range = document.createRange();
  range.setStart(node, 0);
  range.setEnd(node, offset);
  const rects = range.getClientRects();
  return rects.length > 0 ? rects[rects.length - 1].bottom : range.getBoundingClientRect().bottom;
}

export function textSplitOf(el: HTMLElement, space: number): SplitProposal | null {
  const texts = textNodesOf(el);
  const { limit, scale } = limitOf(el, space);
  const cut = findTextCut({ lengths: texts.map((t) => t.length), bottomOf: (i, r) => rangeBottom(texts[i], r) }, limit);
  if (!cut) return null;
  return { granularity: "text", textNodeIndex: cut.textNodeIndex, offset: cut.offset, tailHeight: tailHeightOf(cut.overflow, scale) };
}

export function listSplitOf(el: HTMLElement, space: number): SplitProposal | null {
  const items = [...el.children].filter((c): c is HTMLElement => c.tagName === "LI");
  if (items.length < 2) return null;
  const { limit, scale } = limitOf(el, space);
  let n = -1;
  for (let i = 0; i < items.length - 1; i++) {
    if (items[i].getBoundingClientRect().bottom > limit) break;
    n = i;
  }
  if (n < 0) return null;
  const overflow = el.getBoundingClientRect().bottom - items[n].getBoundingClientRect().top + 1;
  return { granularity: "list", afterChildKey: `${LIST_INDEX_PREFIX}${n}`, tailHeight: tailHeightOf(overflow, scale) };
}

function splitFor(type: string, el: HTMLElement, space: number): SplitProposal | null {
  if (type === "paragraph") return textSplitOf(el, space);
  if (type === "list") return listSplitOf(el, space);
  return null;
}

/** The rendered pages, or null when any page is missing or not laid out (a hidden editor). */
export const measureRenderedPages: MeasurePages = (editor) =>
  editor.getEditorState().read(() => {
    const pages: MeasuredPage[] = [];
    for (const node of $getRoot().getChildren()) {
      if (!$isPageNode(node)) continue;
      const dom = editor.getElementByKey(node.getKey());
      if (!dom || dom.offsetHeight === 0) return null;
      const payload = node.getPage();
      const limit = contentHeight(payload);
      const children = node.getChildren();
      const page: MeasuredPage = { id: node.getKey(), payload, blocks: [] };
      let d = 0;
      let next = 0;
      for (const el of [...dom.children] as HTMLElement[]) {
        if (next >= children.length) break;
        if (el.classList.contains("editor-page-header") || el.classList.contains("editor-page-footer")) continue;
        const child = children[next++];
        if (getComputedStyle(el).position === "absolute") continue;
        const height = outerHeight(el);
        const type = child.getType();
        const split = d > 0 && d + height > limit && height <= limit ? splitFor(type, el, limit - d) : null;
        page.blocks.push({ key: child.getKey(), height, type, ...(split ? { split } : {}) });
        d += height;
      }
      pages.push(page);
    }
    return pages;
  });
