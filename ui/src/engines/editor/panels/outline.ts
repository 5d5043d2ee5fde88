// The outline: for each page in order, the headings standing directly in
// it (a heading inside columns or a quote is part of that block, not a
// section of the page).
import { $isHeadingNode, type HeadingNode } from "@lexical/rich-text";
import { $getNodeByKey, $getRoot, type EditorState, type LexicalNode, type NodeKey, type UpdateListenerPayload } from "lexical";

import { $isPageNode } from "../nodes/PageNode";

export interface OutlineHeading {
  key: NodeKey;
  /** 1 for h1, 2 for h2, 3 for every other level. */
  level: 1 | 2 | 3;
  text: string;
}

export interface OutlinePage {
  /** Counted from 1. */
  page: number;
  headings: OutlineHeading[];
}

const headingOf = (node: HeadingNode): OutlineHeading => {
  const tag = node.getTag();
  return { key: node.getKey(), level: tag === "h1" ? 1 : tag === "h2" ? 2 : 3, text: node.getTextContent().trim() };
};

const sameOutline = (a: OutlinePage[], b: OutlinePage[]) =>
  a.length === b.length &&
  a.every((page, i) => {
    const other = b[i].headings;
    return page.headings.length === other.length && page.headings.every((h, j) => h.key === other[j].key && h.level === other[j].level && h.text === other[j].text);
  });

/**
 * A reader of the outline for a panel that follows every update (call it
 * inside a read). An update leaves the pages it did not change as the same
 * nodes, so their headings are taken from the last read rather than looked
 * for among all their blocks; only the headings' levels and text are read
 * anew. An outline like the last is answered as the same array.
 */
export function outlineReader(): () => OutlinePage[] {
  const headingsOf = new WeakMap<LexicalNode, HeadingNode[]>();
  let last: OutlinePage[] = [];
  return () => {
    const pages: OutlinePage[] = [];
    for (const node of $getRoot().getChildren()) {
      if (!$isPageNode(node)) continue;
      let headings = headingsOf.get(node);
      if (!headings) {
        headings = node.getChildren().filter($isHeadingNode);
        headingsOf.set(node, headings);
      }
      pages.push({ page: pages.length + 1, headings: headings.map((h) => headingOf(h.getLatest())) });
    }
    if (!sameOutline(pages, last)) last = pages;
    return last;
  };
}

/**
 * Whether an update can have changed the outline, told from what it marked
 * dirty rather than by reading the headings: a heading written or holding a
 * written node, a page written (its blocks, its settings or its place among
 * the pages changed), or a document put back whole (an undo marks the root
 * alone). Typing in a paragraph marks the paragraph, its page and the root,
 * neither a heading nor a written page, so it answers false after a few
 * lookups however long the document is.
 */
export function outlineMayChange({ dirtyElements, dirtyLeaves, editorState, prevEditorState }: Pick<UpdateListenerPayload, "dirtyElements" | "dirtyLeaves" | "editorState" | "prevEditorState">): boolean {
  if (dirtyElements.size === 0 && dirtyLeaves.size === 0) return false;
  if (dirtyLeaves.size === 0 && dirtyElements.size === 1 && dirtyElements.has("root")) return true;
  // The root is written at every change of text (it keeps the text's cache), so it tells nothing; a
  // page added, removed or moved writes itself or the pages beside it. A node gone from the new state
  // is looked for in the old.
  const $touches = () => {
    for (const [key, itself] of dirtyElements) {
      const node = key === "root" ? null : $getNodeByKey(key);
      if ($isHeadingNode(node) || (itself && $isPageNode(node))) return true;
    }
    return false;
  };
  const touches = (state: EditorState) => state.read($touches);
  return touches(editorState) || touches(prevEditorState);
}
