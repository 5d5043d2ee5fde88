// A flowchart holding statements the canvas cannot write back (subgraphs,
// styles, comments, forms the reader does not know) is read only in part.
// Such a text stays off the canvas: it is edited as code and never
// rewritten from a partial read.
import { isFlowchart } from "./flowchartHeader";
import { parseFlowchart } from "./parseFlowchart";
import { diagramTooLarge } from "./textLimit";

/** The statements of a flowchart text the canvas cannot keep; none for other texts. */
export function unreadStatements(text: string): string[] {
  if (!isFlowchart(text) || diagramTooLarge(text)) return [];
  return parseFlowchart(text).unread;
}

const SHOWN_CHARS = 60;

export function partialReadNotice(unread: string[]): string {
  const first = unread[0];
  const shown = first.length > SHOWN_CHARS ? `${first.slice(0, SHOWN_CHARS)}…` : first;
  const more = unread.length > 1 ? ` and ${unread.length - 1} more` : "";
  return `Visual editing is off for this diagram: the canvas can't keep “${shown}”${more}, so it would drop them. Edit it in the Code view.`;
}
