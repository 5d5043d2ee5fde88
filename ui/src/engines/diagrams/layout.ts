// Layered layout of the canvas. It always runs top to bottom: the text's
// direction only matters when the text is written back.
import dagre from "@dagrejs/dagre";

import type { DiagramEdge, DiagramNode } from "./graph";

export const NODE_WIDTH = 160;
export const NODE_HEIGHT = 50;
const NODE_GAP = 60;
const RANK_GAP = 80;

export function layoutDiagram(nodes: DiagramNode[], edges: DiagramEdge[]): DiagramNode[] {
  const graph = new dagre.graphlib.Graph();
  graph.setGraph({ rankdir: "TB", nodesep: NODE_GAP, ranksep: RANK_GAP });
  graph.setDefaultEdgeLabel(() => ({}));
  for (const node of nodes) graph.setNode(node.id, { width: NODE_WIDTH, height: NODE_HEIGHT });
  for (const edge of edges) {
    // An edge to a node that is gone would make the layout invent one.
    if (graph.hasNode(edge.source) && graph.hasNode(edge.target)) graph.setEdge(edge.source, edge.target);
  }
  dagre.layout(graph);
  return nodes.map((node) => {
    const { x, y } = graph.node(node.id);
    return { ...node, position: { x: x - NODE_WIDTH / 2, y: y - NODE_HEIGHT / 2 } };
  });
}
