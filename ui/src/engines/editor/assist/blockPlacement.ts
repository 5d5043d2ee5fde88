// Where a generated block goes: after the top-level node holding the caret
// (in a paged document, after its page, outside it), at the end of the
// document, or in place of the current selection.
import {
  $createParagraphNode,
  $getNodeByKey,
  $getRoot,
  $getSelection,
  $isRangeSelection,
  $isRootNode,
  type LexicalNode,
  type NodeKey,
} from "lexical";

/** The anchor node of the current range selection. Call inside a read or an update. */
export function $rangeAnchorKey(): NodeKey | null {
  const selection = $getSelection();
  return $isRangeSelection(selection) ? selection.anchor.key : null;
}

// The child of the root that holds the node. A page is a shadow root to the
// editor, so Lexical's own top-level lookup would stop inside it.
function $rootChildHolding(node: LexicalNode): LexicalNode | null {
  let current: LexicalNode = node;
  for (;;) {
    const parent = current.getParent();
    if (parent === null) return null;
    if ($isRootNode(parent)) return current;
    current = parent;
  }
}

/**
 * Puts the block and an empty paragraph right after the root child holding
 * the remembered node; without one (or when it is gone) an empty paragraph,
 * the block and an empty paragraph go to the end of the document. Call
 * inside an update.
 */
export function $placeAfterRememberedNode(block: LexicalNode, rememberedKey: NodeKey | null): void {
  const remembered = rememberedKey === null ? null : $getNodeByKey(rememberedKey);
  const holder = remembered && remembered.isAttached() ? $rootChildHolding(remembered) : null;
  if (holder) {
    holder.insertAfter(block);
    block.insertAfter($createParagraphNode());
    return;
  }
  $getRoot().append($createParagraphNode(), block, $createParagraphNode());
}

/** An empty paragraph, the block and an empty paragraph at the range selection; false without one. */
export function $insertAtSelection(block: LexicalNode): boolean {
  const selection = $getSelection();
  if (!$isRangeSelection(selection)) return false;
  selection.insertNodes([$createParagraphNode(), block, $createParagraphNode()]);
  return true;
}
