// Blocks whose editors come later draw as a plain box; their data stays as
// stored. (Pictures draw in image/ImageBlock, remote ones as a link.)
import type { JsonObject } from "../format/json";
import { chartConfigOf } from "../format/payloads";

const LABELS: Record<string, string> = {
  "image-block": "Image",
  "chart-block": "Chart",
  "diagram-block": "Diagram",
  "table-block": "Spreadsheet",
  "shape-block": "Shape",
  "math-block": "Equation",
  "canvas-block": "Free-position canvas",
  "legacy-block": "Older block",
};

function detail(type: string, payload: JsonObject): string {
  if (type === "chart-block") {
    const title = chartConfigOf(payload).title;
    return typeof title === "string" ? title : "";
  }
  if (type === "table-block" && typeof payload.title === "string") return payload.title;
  if (type === "math-block" && typeof payload.expression === "string") return payload.expression;
  if (type === "legacy-block" && typeof payload.kind === "string") return payload.kind;
  return "";
}

export function Placeholder({ type, payload }: { type: string; payload: JsonObject }) {
  const more = detail(type, payload);
  return (
    <div className="editor-placeholder" data-block={type}>
      {LABELS[type] ?? type}
      {more !== "" ? `: ${more}` : ""}
    </div>
  );
}
