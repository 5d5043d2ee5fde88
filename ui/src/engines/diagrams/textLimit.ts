// Diagram text comes from the model and from documents. Past this size the
// canvas would lay out thousands of nodes and stall the page; Mermaid itself
// refuses texts over the same size, so nothing drawable is lost.
export const MAX_DIAGRAM_TEXT = 50_000;

export const TOO_LARGE_MESSAGE = `This diagram is too large for visual editing (more than ${MAX_DIAGRAM_TEXT.toLocaleString("en-US")} characters). Edit it in the Code view.`;

export function diagramTooLarge(text: string): boolean {
  return text.length > MAX_DIAGRAM_TEXT;
}
