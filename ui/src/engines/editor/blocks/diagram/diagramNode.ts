// Flowchart blocks as nodes: the kind's node, a new one from a payload
// (empty code without one), and the Mermaid text read from a payload.
import { textOr, type JsonObject } from "../../format/json";
import { defineBlockNode, type BlockNode } from "../../nodes/BlockNode";

export const DiagramNode = defineBlockNode({ type: "diagram-block", nodeName: "DiagramNode", defaults: () => ({ code: "" }), read: "whole" });

/** Call inside an editor update. */
export function createDiagramNode(payload: JsonObject | null = null): BlockNode {
  return new DiagramNode(payload ? { ...payload } : null);
}

export function diagramCodeOf(payload: JsonObject): string {
  return textOr(payload.code, "");
}
