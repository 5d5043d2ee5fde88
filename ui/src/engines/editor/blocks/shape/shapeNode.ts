// Shape blocks as nodes: the kind's node, and a new one from the defaults
// with the given fields laid over them, so the insert panel can name only
// the kind. Call inside an editor update.
import type { JsonObject } from "../../format/json";
import { defineBlockNode, type BlockNode } from "../../nodes/BlockNode";

export const ShapeNode = defineBlockNode({
  type: "shape-block",
  nodeName: "ShapeNode",
  defaults: () => ({
    kind: "rounded-rect",
    fill: "#E7AC1E",
    stroke: "transparent",
    strokeWidth: 0,
    cornerRadius: 8,
    opacity: 1,
    layout: "free",
    width: 320,
    freePosition: { x: 60, y: 60 },
  }),
  read: "merged",
});

export function createShapeNode(fields: JsonObject = {}): BlockNode {
  return new ShapeNode({ ...ShapeNode.spec.defaults(), ...fields });
}
