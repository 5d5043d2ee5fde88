// The placement fields a block without layering keeps: the frame's layout,
// width, free position and border, never a stacking order.
import type { JsonObject } from "../format/json";
import { placementFields, type BlockPlacement } from "./frame/placement";

export function unlayeredFields(p: BlockPlacement): JsonObject {
  const fields = placementFields(p);
  delete fields.zIndex;
  return fields;
}
