// Page commands: the page break, and adding, duplicating and deleting pages.
import {
  $createParagraphNode,
  $getNodeByKey,
  $getRoot,
  $getSelection,
  $isRangeSelection,
  type LexicalEditor,
  type LexicalNode,
  type NodeKey,
} from "lexical";

import type { PageSettings } from "../format/page";
import { $createPageNode, $isPageNode, type PageNode } from "../nodes/PageNode";

/** The page holding `node`, or null outside pages. */
export function $pageOf(node: LexicalNode | null): PageNode | null {
  for (let n = node; n; n = n.getParent()) if ($isPageNode(n)) return n;
  return null;
}

/** The page holding the selection's anchor. */
export function $pageInFocus(): PageNode | null {
  const selection = $getSelection();
  if (!selection) return null;
  const nodes = selection.getNodes();
  return $pageOf($isRangeSelection(selection) ? selection.anchor.getNode() : (nodes[0] ?? null));
}

function $pageWithParagraph(page: PageNode): PageNode {
  const paragraph = $createParagraphNode();
  page.append(paragraph);
  return page;
}

// Pages the user makes start with a break of theirs, which the reflow keeps.
const $userPage = (settings: Partial<PageSettings>) => $pageWithParagraph($createPageNode(settings, { breakBefore: true }));

/** A new page after the caret's page (or at the end), with the caret at its start. */
export function insertPageBreak(editor: LexicalEditor): void {
  editor.update(() => {
    const selection = $getSelection();
    if (!$isRangeSelection(selection)) return;
    const current = $pageOf(selection.anchor.getNode());
    const page = $userPage(current ? structuredClone(current.getPage()) : {});
    if (current) current.insertAfter(page);
    else $getRoot().append(page);
    page.selectStart();
  }, { discrete: true });
}

export function addPage(editor: LexicalEditor): void {
  editor.update(() => {
    const last = $getRoot().getChildren().filter($isPageNode).pop();
    $getRoot().append($userPage(last ? structuredClone(last.getPage()) : {}));
  }, { discrete: true });
}

/** An empty page with the same settings, right after the page. */
export function duplicatePage(editor: LexicalEditor, key: NodeKey): void {
  editor.update(() => {
    const page = $getNodeByKey(key);
    if (!$isPageNode(page)) return;
    page.insertAfter($userPage(structuredClone(page.getPage())));
  }, { discrete: true });
}

/** Removes the page unless it is the root's only child; the caret goes to the page after it. */
export function deletePage(editor: LexicalEditor, key: NodeKey): void {
  editor.update(() => {
    const page = $getNodeByKey(key);
    if (!$isPageNode(page) || $getRoot().getChildrenSize() <= 1) return;
    const next = page.getNextSibling();
    page.remove();
    if ($isPageNode(next)) next.selectStart();
  }, { discrete: true });
}
