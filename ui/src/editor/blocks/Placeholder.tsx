// Blocks whose editors come later draw as a plain box; their data stays as
// stored. A picture loads only from the document itself or this
// application: a remote one would tell its server the document was opened,
// so it is offered as a link instead.
import type { JsonObject } from "../format/json";
import { imageSourceKind, isSafeLinkUrl } from "../format/links";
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

function ImageView({ payload }: { payload: JsonObject }) {
  const src = typeof payload.src === "string" ? payload.src : "";
  const alt = typeof payload.alt === "string" ? payload.alt : "";
  const kind = imageSourceKind(src, window.location.origin);
  if (kind === "inline" || kind === "local") return <img className="editor-image" src={src} alt={alt} />;
  if (kind === "remote" && isSafeLinkUrl(src)) {
    return (
      <a className="editor-image-link" href={src} target="_blank" rel="noreferrer noopener">
        {alt !== "" ? `Picture: ${alt}` : "Picture from the web"} — open
      </a>
    );
  }
  return <div className="editor-placeholder">Image</div>;
}

export function Placeholder({ type, payload }: { type: string; payload: JsonObject }) {
  if (type === "image-block" && (typeof payload.path !== "string" || payload.path === "")) return <ImageView payload={payload} />;
  const more = detail(type, payload);
  return (
    <div className="editor-placeholder" data-block={type}>
      {LABELS[type] ?? type}
      {more !== "" ? `: ${more}` : ""}
    </div>
  );
}
