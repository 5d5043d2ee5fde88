// A block of a type nothing draws shows as a plain box with its kind's name
// and a word on its content; its data stays as stored.
import type { JsonObject } from "../format/json";
import { blockKindOf } from "./lookup";

export function Placeholder({ type, payload }: { type: string; payload: JsonObject }) {
  const kind = blockKindOf(type);
  const more = kind?.summary?.(payload) ?? "";
  return (
    <div className="editor-placeholder" data-block={type}>
      {kind?.label ?? type}
      {more !== "" ? `: ${more}` : ""}
    </div>
  );
}
