// A new shape block: the defaults with the given fields laid over them, so
// the insert panel can name only the kind. Call inside an editor update.
import type { JsonObject } from "../../format/json";
import { defaultPayload } from "../../format/payloads";
import { $createBlockNode, type BlockNode } from "../../nodes/BlockNode";

export function createShapeNode(fields: JsonObject = {}): BlockNode {
  return $createBlockNode("shape-block", { ...defaultPayload("shape-block"), ...fields });
}
