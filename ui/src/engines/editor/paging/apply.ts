// Applying a reflow plan to the editor state (inside an update). Each
// operation checks that its nodes still exist and skips itself otherwise.
import { $createListNode, $isListNode } from "@lexical/list";
import {
  $copyNode,
  $createParagraphNode,
  $getNodeByKey,
  $isElementNode,
  $isParagraphNode,
  type ElementNode,
  type LexicalNode,
  type NodeKey,
  type ParagraphNode,
} from "lexical";

import { $createPageNode, $isPageNode, type PageNode } from "../nodes/PageNode";
import { LIST_INDEX_PREFIX } from "./constants";
import type { ReflowOp, SplitOp } from "./plan";

const HOLDS_CARET = new Set(["paragraph", "heading", "quote", "list"]);

/** Cuts the paragraph's text at the given text node and offset; answers the new paragraph. */
function $splitParagraph(paragraph: ParagraphNode, textNodeIndex: number, offset: number): ParagraphNode | null {
  const text = paragraph.getAllTextNodes()[textNodeIndex];
  if (!text || offset <= 0 || offset >= text.getTextContentSize()) return null;
  if (!paragraph.isAttached()) return null;
  const [, rest] = text.splitText(offset);
  if (!rest) return null;
  const tail = $createParagraphNode();
  tail.setFormat(paragraph.getFormatType());
  tail.setIndent(paragraph.getIndent());
  tail.setDirection(paragraph.getDirection());
  tail.setTextFormat(paragraph.getTextFormat());
  tail.setTextStyle(paragraph.getTextStyle());
  // Text inside a link (or another inline) is cut with its inline, so the
  // tail keeps the reading order of everything after the cut.
  let moving: LexicalNode = rest;
  let parent = moving.getParent();
  while (parent && !parent.is(paragraph)) {
    const copy = $copyNode(parent);
    const siblings = [moving, ...moving.getNextSiblings()];
    parent.insertAfter(copy);
    copy.append(...siblings);
    moving = copy;
    parent = copy.getParent();
  }
  if (!parent) return null;
  paragraph.insertAfter(tail);
  tail.append(moving, ...moving.getNextSiblings());
  return tail;
}

function $splitList(list: LexicalNode, afterChildKey: string): ElementNode | null {
  if (!$isListNode(list) || !afterChildKey.startsWith(LIST_INDEX_PREFIX)) return null;
  const n = Number(afterChildKey.slice(LIST_INDEX_PREFIX.length));
  const items = list.getChildren();
  if (!Number.isInteger(n) || n < 0 || n >= items.length - 1) return null;
  const tail = $createListNode(list.getListType(), list.getStart() + n + 1);
  list.insertAfter(tail);
  tail.append(...items.slice(n + 1));
  return tail;
}

function $split(op: SplitOp, block: LexicalNode): LexicalNode | null {
  if ("afterChildKey" in op) return $splitList(block, op.afterChildKey);
  return $isParagraphNode(block) ? $splitParagraph(block, op.textNodeIndex, op.offset) : null;
}

/**
 * Applies the plan; answers whether anything changed (a plan whose nodes are
 * gone or already in place changes nothing). `keys` receives the key of each
 * page and tail the plan named by a temporary id.
 */
export function $applyReflow(ops: ReflowOp[], keys?: Map<string, NodeKey>): boolean {
  const made = new Map<string, LexicalNode>();
  const nodeOf = (key: string): LexicalNode | null => made.get(key) ?? $getNodeByKey(key);
  const pageOf = (key: string): PageNode | null => {
    const node = nodeOf(key);
    return $isPageNode(node) && node.isAttached() ? node : null;
  };
  const touched = new Set<PageNode>();
  // The last block put at the start of each page in this pass, so blocks
  // moved together keep their order.
  const lastAtStart = new Map<string, LexicalNode>();
  let changed = false;

  for (const op of ops) {
    if (op.op === "split") {
      const block = nodeOf(op.blockKey);
      const tail = block && block.isAttached() ? $split(op, block) : null;
      if (tail) {
        made.set(op.tailId, tail);
        changed = true;
      }
    } else if (op.op === "removePage") {
      // Only a page that continues another and has nothing left goes; the
      // document keeps at least one page.
      const page = pageOf(op.pageId);
      if (!page || page.hasBreakBefore() || page.getChildrenSize() > 0 || !page.getPreviousSibling()) continue;
      page.remove();
      changed = true;
    } else if (op.op === "createPage") {
      const after = pageOf(op.afterPageId);
      if (!after) continue;
      const page = $createPageNode(structuredClone(op.payload));
      after.insertAfter(page);
      made.set(op.pageId, page);
      touched.add(page);
      changed = true;
    } else {
      const block = nodeOf(op.blockKey);
      const page = pageOf(op.targetPageId);
      if (!block || !block.isAttached() || !page || block.is(page) || ($isElementNode(block) && block.isParentOf(page))) continue;
      // A block already where the move puts it is left alone: moving it
      // again would rewrite its page for nothing.
      let moved = false;
      if (op.position === "end") {
        const last = page.getLastChild();
        if (!last || !last.is(block)) {
          page.append(block);
          moved = true;
        }
      } else {
        const previous = lastAtStart.get(op.targetPageId);
        const first = page.getFirstChild();
        if (previous && previous.isAttached() && previous.getParent()?.is(page)) {
          if (!previous.getNextSibling()?.is(block)) {
            previous.insertAfter(block);
            moved = true;
          }
        } else if (first && !first.is(block)) {
          first.insertBefore(block);
          moved = true;
        } else if (!first) {
          page.append(block);
          moved = true;
        }
        lastAtStart.set(op.targetPageId, block);
      }
      touched.add(page);
      if (moved) changed = true;
    }
  }

  for (const page of touched) {
    if (!page.isAttached()) continue;
    const last = page.getLastChild();
    // A page that ends in a heading, quote or list keeps a place for the
    // caret already; an empty line after it would stay in the text.
    if (!last || !HOLDS_CARET.has(last.getType())) {
      page.append($createParagraphNode());
      changed = true;
    }
  }
  if (keys) for (const [id, node] of made) keys.set(id, node.getKey());
  return changed;
}
