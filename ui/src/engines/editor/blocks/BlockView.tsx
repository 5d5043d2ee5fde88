// Draws a block node by its type: its kind's view, or a plain box for a
// type nothing draws.
import type { BlockRenderProps } from "../nodes/render";
import { Placeholder } from "./Placeholder";
import { BLOCK_VIEWS } from "./views";

const VIEWS = new Map(Object.entries(BLOCK_VIEWS));

export function BlockView({ type, nodeKey, payload, editor }: BlockRenderProps) {
  const View = VIEWS.get(type);
  return View ? <View editor={editor} nodeKey={nodeKey} payload={payload} /> : <Placeholder type={type} payload={payload} />;
}
