// The Diagrams page's plain rules: which documents it lists, labels,
// dates, download names and the side chat's texts.
import { readNumber } from "../engines/sheets/formula/values";

export interface DiagramSummary {
  id: string;
  title: string;
  doc_type: string;
  status: string;
  updated_at: string;
}

export type DiagramKind = "diagram" | "chart";

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** The diagram and chart documents of a `get_documents` answer, in its order. */
export function readDiagramSummaries(answer: unknown): DiagramSummary[] {
  if (!Array.isArray(answer)) throw new Error("The document list could not be read");
  return answer
    .filter((d): d is Record<string, unknown> => typeof d === "object" && d !== null)
    .map((d) => ({ id: text(d.id), title: text(d.title), doc_type: text(d.doc_type), status: text(d.status), updated_at: text(d.updated_at) }))
    .filter((d) => d.id !== "" && (d.doc_type === "diagram" || d.doc_type === "chart"));
}

export function filterByTitle<T extends { title: string }>(docs: T[], search: string): T[] {
  const needle = search.toLowerCase();
  return needle === "" ? docs : docs.filter((d) => d.title.toLowerCase().includes(needle));
}

export const STATUS_ORDER = ["draft", "in_progress", "complete"] as const;
export type DiagramStatus = (typeof STATUS_ORDER)[number];

export function readStatus(status: string | null | undefined): DiagramStatus {
  return (STATUS_ORDER as readonly string[]).includes(status ?? "") ? (status as DiagramStatus) : "draft";
}

export function statusLabel(status: string | null | undefined): string {
  return { draft: "Draft", in_progress: "In Progress", complete: "Complete" }[readStatus(status)];
}

export function nextStatus(status: string | null | undefined): DiagramStatus {
  return STATUS_ORDER[(STATUS_ORDER.indexOf(readStatus(status)) + 1) % STATUS_ORDER.length];
}

const DATE_FORMAT = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", year: "numeric" });

export function formatDate(iso: string): string {
  if (!iso) return "";
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : DATE_FORMAT.format(d);
}

/** The title with only letters, digits, "_", "-" and spaces kept; "diagram" when nothing is left. */
export function imageBaseName(title: string): string {
  const kept = title.replace(/[^\p{L}\p{N}_\- ]/gu, "").trim();
  return kept === "" ? "diagram" : kept;
}

/** A data URL as a file: the type from its head (else PNG), the Base64 body as bytes. */
export function dataUrlToBlob(url: string): Blob {
  const comma = url.indexOf(",");
  const head = comma < 0 ? "" : url.slice(0, comma);
  const body = comma < 0 ? url : url.slice(comma + 1);
  const type = /:(.*?);/.exec(head)?.[1] || "image/png";
  const binary = atob(body);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type });
}

export const SVG_FILE_TYPE = "image/svg+xml;charset=utf-8";

export const CONTEXT_CODE_CHARS = 1200;

export interface SideChatTexts {
  title: string;
  emptyDescription: string;
  emptyExample: string;
  placeholder: string;
  labelPrefix: string;
}

export function sideChatTexts(kind: DiagramKind): SideChatTexts {
  return kind === "chart"
    ? {
        title: "Ask AI — Charts",
        emptyDescription: "Ask questions about this chart",
        emptyExample: 'e.g. "Explain what this chart shows"',
        placeholder: "Ask about this chart...",
        labelPrefix: "Chart: ",
      }
    : {
        title: "Ask AI — Diagrams",
        emptyDescription: "Ask questions about this diagram",
        emptyExample: 'e.g. "What does this diagram represent?"',
        placeholder: "Ask about this diagram...",
        labelPrefix: "Diagram: ",
      };
}

/**
 * What the side chat sends along. A chart carries its definition as JSON
 * in place of Mermaid code, cut at the same length.
 */
export function sideChatContext(kind: DiagramKind, title: string, id: string | null, body: string): string {
  const idPart = id ? ` (id: ${id})` : "";
  const what = kind === "chart" ? "Chart definition (JSON):" : "Mermaid code:";
  return `[Context: User is viewing ${kind} "${title}"${idPart}. ${what}\n${body.slice(0, CONTEXT_CODE_CHARS)}]\n\n`;
}

/** True for a number, or a text that reads as one. */
export function isNumeric(value: unknown): boolean {
  if (typeof value === "number") return Number.isFinite(value);
  return typeof value === "string" && value.trim() !== "" && readNumber(value.trim()) !== null;
}
