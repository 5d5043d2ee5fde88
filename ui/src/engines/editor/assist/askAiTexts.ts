// What the side chat shows and sends for a document: its titles, the
// context text sent with each question and the label above the input.
import { cutCodePoints, cutWithEllipsis } from "../../../text/cut";
import type { SavedSelection } from "./selectionText";

export const ASK_AI_TEXTS = {
  title: "Ask AI \u2014 Documents",
  emptyDescription: "Ask questions about this document",
  emptyExample: 'e.g. "Summarize the key points" or "Suggest improvements"',
  placeholder: "Ask about this document...",
};

export const PREVIEW_CHARS = 1200;
export const SELECTION_CONTEXT_CHARS = 1600;
export const LABEL_SELECTION_CHARS = 48;

export interface AskAiDocument {
  documentId: string;
  /** The title as shown; "Untitled" stands in for an empty one. */
  title: string;
  /** The whole document's text. */
  plainText: string;
  selection: SavedSelection | null;
}

export const titleOrUntitled = (title: string) => (title.trim() === "" ? "Untitled" : title);

// The chat agent finds the open document through the "Document id:" sentence.
function documentPrefix(doc: AskAiDocument): string {
  if (doc.documentId === "") return "";
  return `You are editing document "${titleOrUntitled(doc.title)}". Document id: ${doc.documentId}. `;
}

export function askAiContext(doc: AskAiDocument): string {
  const prefix = documentPrefix(doc);
  if (doc.selection) {
    return `[Context: ${prefix}The user selected this section of the document:\n${cutCodePoints(doc.selection.text, SELECTION_CONTEXT_CHARS)}]\n\n`;
  }
  return `[Context: ${prefix}The user is editing this document. Content preview:\n${cutCodePoints(doc.plainText, PREVIEW_CHARS)}]\n\n`;
}

export function askAiContextLabel(doc: Pick<AskAiDocument, "title" | "selection">): string {
  if (doc.selection) return `Selected: \u201c${cutWithEllipsis(doc.selection.text, LABEL_SELECTION_CHARS, "\u2026")}\u201d`;
  return `Document: ${titleOrUntitled(doc.title)}`;
}
