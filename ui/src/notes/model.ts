// The Notes page's plain rules: the page's note record, its derived kind,
// status, title and preview, the list filter, and the side-chat texts.
import { WARMING_TEXT } from "../documents/model";
import type { UploadTexts } from "../files/uploadFlow";
import { cutCodePoints, cutWithEllipsis, escapeHtml } from "../text/cut";

export interface NoteView {
  id: string;
  title: string;
  content: string;
  pinned: boolean;
  createdAt: string;
  updatedAt: string;
  assignedProjectId: string | null;
  suggestedProjectId: string | null;
  suggestionDismissed: boolean;
}

export const NOTE_LIST_LIMIT = 200;
// The list's summaries carry this many characters of the stored content.
export const SUMMARY_PREVIEW_CHARS = 120;

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const textOrNull = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);

type Raw = Record<string, unknown>;

/** From a summary of the list: the content is only its preview. */
export function noteFromSummary(s: Raw): NoteView {
  return {
    id: text(s.id),
    title: text(s.title),
    content: text(s.preview),
    pinned: s.pinned === true,
    createdAt: text(s.updated_at),
    updatedAt: text(s.updated_at),
    assignedProjectId: textOrNull(s.scope_id),
    suggestedProjectId: null,
    suggestionDismissed: false,
  };
}

/** From a whole note record (create_note, get_note). */
export function noteFromRecord(r: Raw): NoteView {
  return {
    id: text(r.id),
    title: text(r.title),
    content: text(r.content),
    pinned: r.pinned === true,
    createdAt: text(r.created_at),
    updatedAt: text(r.updated_at),
    assignedProjectId: textOrNull(r.scope_id),
    suggestedProjectId: null,
    suggestionDismissed: false,
  };
}

/** Whether the held content may be longer than what the list carried. */
export function mayBeCut(summaryPreview: string): boolean {
  return [...summaryPreview].length >= SUMMARY_PREVIEW_CHARS;
}

export type NoteStatus = "assigned" | "suggested" | "unassigned";
export const STATUS_LABELS: Record<NoteStatus, string> = { assigned: "Assigned", suggested: "Suggested", unassigned: "Unassigned" };

export function noteStatus(n: Pick<NoteView, "assignedProjectId" | "suggestedProjectId" | "suggestionDismissed">): NoteStatus {
  if (n.assignedProjectId) return "assigned";
  if (n.suggestedProjectId && !n.suggestionDismissed) return "suggested";
  return "unassigned";
}

export type NoteKind = "standard" | "idea" | "lecture" | "group" | "quick";
export const KIND_LABELS: Record<NoteKind, string> = {
  standard: "Standard",
  idea: "Idea",
  lecture: "Lecture",
  group: "Group",
  quick: "Quick",
};

// The markers a voice note or quick note starts with; the dash is an em dash.
const KIND_MARKERS: [NoteKind, string[]][] = [
  ["idea", ["[voice note \u2014 idea]", "[idea]"]],
  ["lecture", ["[voice note \u2014 lecture]", "[lecture]"]],
  ["group", ["[voice note \u2014 group]", "[group]"]],
];

export function noteKind(title: string, content: string): NoteKind {
  const lower = content.toLowerCase();
  for (const [kind, markers] of KIND_MARKERS) if (markers.some((m) => lower.includes(m))) return kind;
  if (lower.includes("[quick note]") || title.toLowerCase().includes("quick")) return "quick";
  return "standard";
}

/** The title worth showing on a card, or null. */
export function meaningfulTitle(title: string): string | null {
  const t = title.trim();
  const lower = t.toLowerCase();
  return t === "" || lower === "untitled" || lower === "untitled note" ? null : t;
}

/** Content without any tag is plain text. */
export function isPlainText(content: string): boolean {
  return !/<[a-z][\s\S]*>/i.test(content);
}

/** One paragraph per line, each line escaped; empty text gives none. */
export function plainTextToHtml(content: string): string {
  if (content === "") return "";
  return content
    .split(/\r\n|\r|\n/)
    .map((line) => `<p>${escapeHtml(line)}</p>`)
    .join("");
}

/** What the editor is given for a stored note. */
export function editorHtmlFor(content: string): string {
  return isPlainText(content) ? plainTextToHtml(content) : content;
}

// The text of HTML, read in an inert document: nothing in it runs or loads.
export function htmlText(html: string): string {
  const doc = new DOMParser().parseFromString(html, "text/html");
  return doc.body.textContent ?? "";
}

export const PREVIEW_CHARS = 160;
export const PREVIEW_CACHE_SIZE = 500;

/** A first-in first-out map of card previews, by content. */
export class PreviewCache {
  private readonly entries = new Map<string, string>();
  constructor(
    private readonly limit = PREVIEW_CACHE_SIZE,
    private readonly readText: (html: string) => string = htmlText,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  has(content: string): boolean {
    return this.entries.has(content);
  }

  preview(content: string): string {
    const hit = this.entries.get(content);
    if (hit !== undefined) return hit;
    const flat = this.readText(content).replace(/\s+/g, " ").trim();
    const value = flat === "" ? "Empty note" : cutWithEllipsis(flat, PREVIEW_CHARS, "...");
    if (this.entries.size >= this.limit) {
      const first = this.entries.keys().next();
      if (!first.done) this.entries.delete(first.value);
    }
    this.entries.set(content, value);
    return value;
  }
}

const TIME_FORMAT = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });
const HOUR_FORMAT = new Intl.DateTimeFormat("en-US", { hour: "numeric", minute: "2-digit", hour12: true });

/** "Mar 7 at 3:05 PM", or "—" when the time cannot be read. */
export function formatNoteTime(iso: string): string {
  try {
    const d = new Date(iso);
    if (Number.isNaN(d.getTime())) return "\u2014";
    return `${TIME_FORMAT.format(d)} at ${HOUR_FORMAT.format(d)}`;
  } catch {
    return "\u2014";
  }
}

export type StatusFilter = "all" | NoteStatus;
export type KindFilter = "all" | NoteKind;

export interface NoteFilter {
  activeProjectId: string | null;
  search: string;
  status: StatusFilter;
  kind: KindFilter;
  /** The whole stored content of a note, where the page has it (the list holds previews). */
  fullContent?: (id: string) => string | undefined;
}

export function filterNotes(notes: NoteView[], f: NoteFilter): NoteView[] {
  const needle = f.search.toLowerCase();
  return notes.filter((n) => {
    if (f.activeProjectId !== null && n.assignedProjectId !== f.activeProjectId) return false;
    if (needle !== "") {
      const content = f.fullContent?.(n.id) ?? n.content;
      if (!content.toLowerCase().includes(needle)) return false;
    }
    if (f.status !== "all" && noteStatus(n) !== f.status) return false;
    if (f.kind !== "all" && noteKind(n.title, n.content) !== f.kind) return false;
    return true;
  });
}

/** The project name of an assigned note; an id not among the projects is "Unknown". */
export function projectName(id: string | null, projects: { id: string; name: string }[]): string | null {
  if (!id) return null;
  return projects.find((p) => p.id === id)?.name ?? "Unknown";
}

export function deleteMessage(title: string): string {
  const t = title.trim() || "Untitled note";
  return `"${t}" will be permanently deleted. This cannot be undone.`;
}

// Side chat.
export const SIDE_CHAT = {
  title: "Ask AI \u2014 Notes",
  emptyDescription: "Ask questions about this note",
  emptyExample: 'e.g. "Summarize this note" or "Expand on the key points"',
  placeholder: "Ask about this note...",
};

export interface SideChatNote {
  id: string | null;
  title: string | null;
  selection: string;
  plainText: string;
}

function noteRef(n: SideChatNote): string {
  const title = n.title || "Untitled";
  return `"${title}"${n.id ? ` (id: ${n.id})` : ""}`;
}

export function sideChatContext(n: SideChatNote): string {
  if (n.selection !== "") {
    return `[Context: User selected this section of note ${noteRef(n)}:\n${cutCodePoints(n.selection, 1600)}]\n\n`;
  }
  return `[Context: User is editing note ${noteRef(n)}. Content:\n${cutCodePoints(n.plainText, 1200)}]\n\n`;
}

export function sideChatLabel(n: SideChatNote): string {
  if (n.selection !== "") return `Selected: \u201c${cutWithEllipsis(n.selection, 48, "\u2026")}\u201d`;
  return `Note: ${n.title || "Untitled"}`;
}

export const NOTE_UPLOAD = {
  filters: [
    { name: "Documents", extensions: ["pdf", "txt", "md", "text"] },
    { name: "All Files", extensions: ["*"] },
  ],
  defaultName: "note",
  texts: {
    reading: "Reading file...",
    empty: "File is empty or could not be read.",
    asking: "Asking AI to extract key content...",
    creating: "Creating note...",
    failed: "Upload failed. Try again.",
    warming: WARMING_TEXT,
    logLabel: "Upload note failed:",
  } satisfies UploadTexts,
  emptyClearMs: 2000,
  failedClearMs: 2500,
  systemPrompt:
    "You are a note extraction assistant. Take the raw content below and produce a concise, well-structured note. Extract the key points, main ideas, and actionable items. Format it cleanly. Do NOT include any conversational filler - only output the clean note content.",
  maxTokens: 1536,
  messagePrefix: "Raw content from ",
  excerptChars: 30_000,
};
