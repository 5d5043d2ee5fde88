// Image blocks as nodes: the kind's node (a picture draws in a span, so a
// paragraph may hold it), and a new one from the defaults overlaid with the
// given fields. Call it inside an editor update, like any node constructor.
import type { JsonObject } from "../../format/json";
import { blockSpan, defineBlockNode, type BlockNode } from "../../nodes/BlockNode";

export const ImageNode = defineBlockNode({
  type: "image-block",
  nodeName: "ImageNode",
  defaults: () => ({
    src: "",
    alt: "",
    width: 320,
    layout: "free",
    caption: "",
    freePosition: { x: 60, y: 60 },
    path: null,
    border: null,
    zIndex: 5,
  }),
  read: "merged",
  element: () => blockSpan("data-image-block"),
});

export function createImageNode(fields: Partial<JsonObject> = {}): BlockNode {
  return new ImageNode({ ...ImageNode.spec.defaults(), ...(fields as JsonObject) });
}
