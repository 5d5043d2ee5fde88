// The records the canvas shows: one node per Mermaid node, one edge per link.
// Type-only imports keep the canvas library out of every module but the
// canvas itself.
import type { Edge, Node } from "@xyflow/react";

export type NodeShape = "default" | "diamond" | "circle";

export type FlowDirection = "TD" | "TB" | "LR" | "RL" | "BT";

export interface DiagramNodeData extends Record<string, unknown> {
  label: string;
  shape: NodeShape;
  /** The brackets the text used when they are not the shape's own ("(", ")" for a round box), so writing keeps them. */
  brackets?: readonly [string, string];
}

export interface DiagramEdgeData extends Record<string, unknown> {
  /** The link as written when it is not the plain "-->": "-.->", "==>", "---"… */
  arrow?: string;
}

export type DiagramNode = Node<DiagramNodeData, "diagramNode">;

export type DiagramEdge = Edge<DiagramEdgeData>;

export interface FlowchartGraph {
  nodes: DiagramNode[];
  edges: DiagramEdge[];
}

export const DIAGRAM_NODE_TYPE = "diagramNode";

export const PLAIN_ARROW = "-->";

/** Each shape's own brackets, written for a node that was read with no others. */
export const SHAPE_BRACKETS: Record<NodeShape, readonly [string, string]> = {
  default: ["[", "]"],
  diamond: ["{", "}"],
  circle: ["((", "))"],
};

export function diagramNode(id: string, label: string, shape: NodeShape, position = { x: 0, y: 0 }): DiagramNode {
  return { id, type: DIAGRAM_NODE_TYPE, position, data: { label, shape } };
}

export function edgeArrow(edge: DiagramEdge): string {
  return edge.data?.arrow ?? PLAIN_ARROW;
}
