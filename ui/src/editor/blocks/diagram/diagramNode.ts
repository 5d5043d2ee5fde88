// Flowchart blocks as nodes: a new one from a payload (empty code without
// one), and new Mermaid text written in one editor update with the
// placement fields kept.
import { $getNodeByKey, type LexicalEditor, type NodeKey } from "lexical";

import { textOr, type JsonObject } from "../../format/json";
import { $createBlockNode, $isBlockNode, type BlockNode } from "../../nodes/BlockNode";

/** Call inside an editor update. */
export function createDiagramNode(payload: JsonObject | null = null): BlockNode {
  return $createBlockNode("diagram-block", payload ? { ...payload } : null);
}

export function diagramCodeOf(payload: JsonObject): string {
  return textOr(payload.code, "");
}

export function setCode(editor: LexicalEditor, nodeKey: NodeKey, code: string): void {
  editor.update(() => {
    const node = $getNodeByKey(nodeKey);
    if ($isBlockNode(node)) node.setPayload({ ...node.getPayload(), code });
  });
}
