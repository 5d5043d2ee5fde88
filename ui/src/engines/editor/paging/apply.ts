// Applying a reflow plan to the editor state (inside an update). Each
// operation checks that its nodes still exist and skips itself otherwise.
import { $createListNode, $isListNode } from "@lexical/list";
import {
  $copyNode,
  $createParagraphNode,
  $createTextNode,
  $getEditor,
  $getNodeByKey,
  $getSelection,
  $isElementNode,
  $isParagraphNode,
  $isRangeSelection,
  type ElementNode,
  type LexicalNode,
  type NodeKey,
  type ParagraphNode,
  type TextNode,
} from "lexical";

import { $createPageNode, $isPageNode, type PageNode } from "../nodes/PageNode";
import { LIST_INDEX_PREFIX } from "./constants";
import type { ReflowOp, SplitOp } from "./plan";

const HOLDS_CARET = new Set(["paragraph", "heading", "quote", "list"]);

/**
 * Whether the text can be cut without the editor's own split, which also
 * carries the caret, a composition and node state over to the cut's far
 * side: none of them is in the paragraph (the caret is there whenever the
 * user types where a page ends, and takes the editor's way).
 */
function $cutsPlainly(paragraph: ParagraphNode, text: TextNode): boolean {
  if (text.isSegmented() || text.__state !== undefined || $getEditor()._compositionKey !== null) return false;
  const selection = $getSelection();
  if (selection === null) return true;
  if (!$isRangeSelection(selection)) return false;
  for (const point of [selection.anchor, selection.focus]) {
    const node = point.getNode();
    if (node.is(paragraph) || paragraph.isParentOf(node)) return false;
  }
  return true;
}

/**
 * The cut text's far side, made as the editor's split makes it (a plain text
 * node with the run's format, style and detail), but never put beside the
 * near side: it goes straight to the tail, which saves the editor's split
 * taking the run out of its paragraph and putting both halves back.
 */
function $cutText(text: TextNode, offset: number): TextNode {
  const content = text.getTextContent();
  // The editor's split marks the run's neighbours changed, so they are
  // normalized as they would be after it.
  text.getPreviousSibling()?.markDirty();
  text.getNextSibling()?.markDirty();
  text.setTextContent(content.slice(0, offset));
  const rest = $createTextNode(content.slice(offset));
  rest.setFormat(text.getFormat());
  rest.setStyle(text.getStyle());
  rest.setDetail(text.getDetail());
  return rest;
}

/** Cuts the paragraph's text at the given text node and offset; answers the new paragraph. */
function $splitParagraph(paragraph: ParagraphNode, textNodeIndex: number, offset: number): ParagraphNode | null {
  const text = paragraph.getAllTextNodes()[textNodeIndex];
  if (!text || offset <= 0 || offset >= text.getTextContentSize()) return null;
  if (!paragraph.isAttached()) return null;
  // What goes to the tail at the text's own level: the far side of the cut and what follows it.
  let moving: LexicalNode[];
  if ($cutsPlainly(paragraph, text)) {
    moving = [$cutText(text, offset), ...text.getNextSiblings()];
  } else {
    const [, rest] = text.splitText(offset);
    if (!rest) return null;
    moving = [rest, ...rest.getNextSiblings()];
  }
  const tail = $createParagraphNode();
  tail.setFormat(paragraph.getFormatType());
  tail.setIndent(paragraph.getIndent());
  tail.setDirection(paragraph.getDirection());
  tail.setTextFormat(paragraph.getTextFormat());
  tail.setTextStyle(paragraph.getTextStyle());
  // Text inside a link (or another inline) is cut with its inline, so the
  // tail keeps the reading order of everything after the cut.
  let parent = text.getParent();
  while (parent && !parent.is(paragraph)) {
    const copy = $copyNode(parent);
    parent.insertAfter(copy);
    copy.append(...moving);
    moving = [copy, ...copy.getNextSiblings()];
    parent = copy.getParent();
  }
  if (!parent) return null;
  paragraph.insertAfter(tail);
  tail.append(...moving);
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
