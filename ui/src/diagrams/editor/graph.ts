// The records the canvas shows: one node per Mermaid node, one edge per link.
// Type-only imports keep the canvas library out of every module but the
// canvas itself.
import type { Edge, Node } from "@xyflow/react";

export type NodeShape = "default" | "diamond" | "circle";

export type FlowDirection = "TD" | "TB" | "LR" | "RL" | "BT";

export interface DiagramNodeData extends Record<string, unknown> {
  label: string;
  shape: NodeShape;
}

export type DiagramNode = Node<DiagramNodeData, "diagramNode">;

export type DiagramEdge = Edge;

export interface FlowchartGraph {
  nodes: DiagramNode[];
  edges: DiagramEdge[];
}

export const DIAGRAM_NODE_TYPE = "diagramNode";

export function diagramNode(id: string, label: string, shape: NodeShape, position = { x: 0, y: 0 }): DiagramNode {
  return { id, type: DIAGRAM_NODE_TYPE, position, data: { label, shape } };
}
