// Removes a block node in one editor update, so undo brings it back.
import { $getNodeByKey, type LexicalEditor, type NodeKey } from "lexical";

export function removeBlock(editor: LexicalEditor, nodeKey: NodeKey): void {
  editor.update(() => {
    $getNodeByKey(nodeKey)?.remove();
  });
}
