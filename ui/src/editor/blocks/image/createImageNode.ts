// A new image block: the defaults overlaid with the given fields. Call it
// inside an editor update, like any node constructor.
import type { JsonObject } from "../../format/json";
import { defaultPayload } from "../../format/payloads";
import { $createBlockNode, type BlockNode } from "../../nodes/BlockNode";

export function createImageNode(fields: Partial<JsonObject> = {}): BlockNode {
  return $createBlockNode("image-block", { ...defaultPayload("image-block"), ...(fields as JsonObject) });
}
