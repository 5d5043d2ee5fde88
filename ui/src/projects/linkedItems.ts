// What the detail view lists beside the tasks: the project's documents,
// graphics, notes and tables, read from the backend's summaries.
import { readSummaries, type DocumentSummary } from "../documents/model";

const GRAPHIC_TYPES = new Set(["diagram", "chart"]);

export function splitDocuments(answer: unknown): { documents: DocumentSummary[]; graphics: DocumentSummary[] } {
  const all = readSummaries(answer);
  return {
    documents: all.filter((d) => !GRAPHIC_TYPES.has(d.doc_type)),
    graphics: all.filter((d) => GRAPHIC_TYPES.has(d.doc_type)),
  };
}

export interface SpreadsheetItem {
  id: string;
  title: string;
  updatedAt: string;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function readSpreadsheets(answer: unknown): SpreadsheetItem[] {
  if (!Array.isArray(answer)) throw new Error("The spreadsheet list could not be read");
  return answer.map((r: Record<string, unknown>) => ({
    id: text(r?.id),
    title: typeof r?.title === "string" ? r.title : "Untitled Spreadsheet",
    updatedAt: text(r?.updatedAt ?? r?.updated_at),
  }));
}

export interface NoteItem {
  id: string;
  title: string;
  preview: string;
  updatedAt: string;
}

// The backend also answers the notes of no project; the tab and the counter
// are about the notes tagged to this one.
export function readProjectNotes(answer: unknown, projectId: string): NoteItem[] {
  if (!Array.isArray(answer)) throw new Error("The note list could not be read");
  return answer
    .filter((n: Record<string, unknown>) => n?.scope_id === projectId)
    .map((n: Record<string, unknown>) => ({ id: text(n.id), title: text(n.title), preview: text(n.preview), updatedAt: text(n.updated_at) }));
}

// "research_paper" as "research paper" (only the first "_").
export const docTypeText = (docType: string) => docType.replace("_", " ");
