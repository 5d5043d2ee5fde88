// The edits the toolbar, the canvas and the rename event make, as plain
// functions of the lists, so every one of them is written from fresh lists.
import { diagramNode, type DiagramEdge, type DiagramNode } from "./graph";

export const NEW_NODE_LABEL = "New Node";

/** "node_" + the time in base 36; two nodes added in one millisecond still differ. */
export function newNodeId(now: number, nodes: DiagramNode[]): string {
  const taken = new Set(nodes.map((node) => node.id));
  let stamp = now;
  while (taken.has(`node_${stamp.toString(36)}`)) stamp++;
  return `node_${stamp.toString(36)}`;
}

export function addNewNode(nodes: DiagramNode[], now: number, random: () => number = Math.random): DiagramNode[] {
  const position = { x: 100 + random() * 200, y: 100 + random() * 200 };
  return [...nodes, diagramNode(newNodeId(now, nodes), NEW_NODE_LABEL, "default", position)];
}

/** The edges with a new unlabelled edge, or the same list when the pair is already linked. */
export function connectNodes(edges: DiagramEdge[], source: string, target: string, now: number): DiagramEdge[] {
  if (edges.some((edge) => edge.source === source && edge.target === target)) return edges;
  return [...edges, { id: `e-${source}-${target}-${now}`, source, target }];
}

/** Drops the selected nodes, the selected edges and every edge left without both ends. */
export function deleteSelected(nodes: DiagramNode[], edges: DiagramEdge[]): { nodes: DiagramNode[]; edges: DiagramEdge[] } {
  const kept = nodes.filter((node) => !node.selected);
  return { nodes: kept, edges: withBothEnds(edges.filter((edge) => !edge.selected), kept) };
}

export function withBothEnds(edges: DiagramEdge[], nodes: DiagramNode[]): DiagramEdge[] {
  const ids = new Set(nodes.map((node) => node.id));
  return edges.filter((edge) => ids.has(edge.source) && ids.has(edge.target));
}

/** The nodes with one label replaced, or null when nothing would change. */
export function renameNode(nodes: DiagramNode[], id: string, label: string): DiagramNode[] | null {
  const target = nodes.find((node) => node.id === id);
  if (!target || target.data.label === label) return null;
  return nodes.map((node) => (node === target ? { ...node, data: { ...node.data, label } } : node));
}

/** Minimal view of a canvas change: only these two fields decide a write. */
export interface CanvasChange {
  type: string;
  dragging?: boolean;
}

// A drag's last position, or a removal, changes the text; selection, size
// and the moves during a drag do not.
export function changesNeedWrite(changes: readonly CanvasChange[]): boolean {
  return changes.some((change) => change.type === "remove" || (change.type === "position" && change.dragging === false));
}
