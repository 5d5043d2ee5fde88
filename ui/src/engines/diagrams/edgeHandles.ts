// Which sides of its nodes a link is drawn between. A link runs from the
// bottom of its node to the top of the next, as the layout ranks them; a
// link back up (a loop to an earlier step) drawn that way would run over
// the links going down, so it leaves and enters on the right and curves
// round beside them. Only drawn, never written.
import type { DiagramEdge, DiagramNode } from "./graph";

export const SOURCE_BOTTOM = "bottom";
export const SOURCE_RIGHT = "right";
export const TARGET_TOP = "top";
export const TARGET_RIGHT = "right-in";

type Placed = Pick<DiagramNode, "id" | "position">;

/** The handles for each link: back links (and loops on one node) right to right, the rest bottom to top. */
export function withEdgeHandles<E extends DiagramEdge>(edges: E[], nodes: Placed[]): E[] {
  const y = new Map(nodes.map((node) => [node.id, node.position.y]));
  return edges.map((edge) => {
    const from = y.get(edge.source);
    const to = y.get(edge.target);
    const back = edge.source === edge.target || (from !== undefined && to !== undefined && to < from);
    return back ? { ...edge, sourceHandle: SOURCE_RIGHT, targetHandle: TARGET_RIGHT } : { ...edge, sourceHandle: SOURCE_BOTTOM, targetHandle: TARGET_TOP };
  });
}
