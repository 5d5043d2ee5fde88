// Chart blocks as nodes: a new one from a configuration (the default
// without one), and a new configuration written in one editor update with
// the placement fields kept.
import { $getNodeByKey, type LexicalEditor, type NodeKey } from "lexical";

import type { ChartConfig } from "../../../charts/editor";
import type { JsonObject } from "../../format/json";
import { $createBlockNode, $isBlockNode, type BlockNode } from "../../nodes/BlockNode";

/** Call inside an editor update. */
export function createChartNode(payload: JsonObject | null = null): BlockNode {
  return $createBlockNode("chart-block", payload ? { ...payload } : null);
}

export function setConfig(editor: LexicalEditor, nodeKey: NodeKey, config: ChartConfig): void {
  editor.update(() => {
    const node = $getNodeByKey(nodeKey);
    if ($isBlockNode(node)) node.setPayload({ ...node.getPayload(), config: config as unknown as JsonObject });
  });
}
