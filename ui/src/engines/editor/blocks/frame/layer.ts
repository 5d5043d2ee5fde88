// Stacking order over the editor's document: every block
// whose payload has a numeric free position takes part, in document order.
import { $getNodeByKey, $getRoot, $isElementNode, type LexicalEditor, type LexicalNode, type NodeKey } from "lexical";

import { $isBlockNode } from "../../nodes/BlockNode";
import { freePositionOf, layeredZIndex, placementOf, type LayerEntry, type LayerOp } from "./placement";

function $freeBlocks(node: LexicalNode, out: LayerEntry[]): void {
  if ($isBlockNode(node)) {
    const payload = node.getPayload();
    if (freePositionOf(payload.freePosition)) out.push({ key: node.getKey(), zIndex: placementOf(payload).zIndex });
  }
  if ($isElementNode(node)) for (const child of node.getChildren()) $freeBlocks(child, out);
}

/** The new zIndex of the block `nodeKey`; the caller stores it in the block's payload. */
export function layerZIndex(editor: LexicalEditor, nodeKey: NodeKey, op: LayerOp): number {
  // A read sees the pending state too, so a drag just before still counts.
  return editor.read(() => {
    const entries: LayerEntry[] = [];
    $freeBlocks($getRoot(), entries);
    const own = $getNodeByKey(nodeKey);
    const current = $isBlockNode(own) ? placementOf(own.getPayload()).zIndex : 5;
    return layeredZIndex(entries, nodeKey, op, current);
  });
}
