// Model output is outside input: bounded in size and reduced to plain text
// or plain code before it enters the document.
import { diagramTooLarge } from "../../diagrams/textLimit";
import { cutCodePoints } from "../../../text/cut";

/** More than a 512-token rewrite can honestly be. */
export const MAX_REWRITE_CHARS = 20_000;

export const DIAGRAM_TOO_LARGE_ERROR = "The generated diagram code is too large";

// Control characters other than tab and line feed have no place in text.
const CONTROL = /[\u0000-\u0008\u000b-\u001f\u007f]/g;

function plain(text: string): string {
  return text.replace(/\r\n?/g, "\n").replace(CONTROL, "");
}

/** A rewrite as plain text, at most MAX_REWRITE_CHARS code points, trimmed. */
export function boundRewrite(text: unknown): string {
  if (typeof text !== "string") return "";
  return cutCodePoints(plain(text), MAX_REWRITE_CHARS).trim();
}

/** Mermaid code as plain text; code too long to draw is refused rather than cut into broken code. */
export function boundDiagramCode(code: unknown): string {
  if (typeof code !== "string") return "";
  const clean = plain(code).trim();
  if (diagramTooLarge(clean)) throw new Error(DIAGRAM_TOO_LARGE_ERROR);
  return clean;
}
