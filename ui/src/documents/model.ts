// The Documents page's plain rules: templates, labels, titles, dates, the
// title filter and the upload's settings.
import type { UploadTexts } from "../files/uploadFlow";

export interface DocumentSummary {
  id: string;
  title: string;
  doc_type: string;
  status: string;
  updated_at: string;
}

export interface DocumentTemplate {
  label: string;
  docType: string;
  content: string;
}

// Exact HTML; the "&" in two headings is a bare character on purpose.
export const DOCUMENT_TEMPLATES: DocumentTemplate[] = [
  { label: "Blank", docType: "document", content: "" },
  {
    label: "Research Paper",
    docType: "research_paper",
    content:
      "<h1>Title</h1><h2>Abstract</h2><p></p><h2>Introduction</h2><p></p><h2>Literature Review</h2><p></p><h2>Methodology</h2><p></p><h2>Results</h2><p></p><h2>Discussion</h2><p></p><h2>Conclusion</h2><p></p><h2>References</h2><p></p>",
  },
  {
    label: "Investment Memo",
    docType: "investment_memo",
    content:
      "<h1>Investment Memo</h1><h2>Executive Summary</h2><p></p><h2>Company Overview</h2><p></p><h2>Market Opportunity</h2><p></p><h2>Product & Traction</h2><p></p><h2>Business Model</h2><p></p><h2>Competition</h2><p></p><h2>Team</h2><p></p><h2>Financials</h2><p></p><h2>Risks</h2><p></p><h2>Recommendation</h2><p></p>",
  },
  {
    label: "Technical Spec",
    docType: "technical_spec",
    content:
      "<h1>Technical Specification</h1><h2>Overview</h2><p></p><h2>Goals & Non-Goals</h2><p></p><h2>Architecture</h2><p></p><h2>API Design</h2><p></p><h2>Data Model</h2><p></p><h2>Implementation Plan</h2><p></p><h2>Testing Strategy</h2><p></p><h2>Open Questions</h2><p></p>",
  },
  {
    label: "Business Plan",
    docType: "business_plan",
    content:
      "<h1>Business Plan</h1><h2>Executive Summary</h2><p></p><h2>Problem</h2><p></p><h2>Solution</h2><p></p><h2>Target Market</h2><p></p><h2>Revenue Model</h2><p></p><h2>Go-to-Market Strategy</h2><p></p><h2>Team</h2><p></p><h2>Financial Projections</h2><p></p><h2>Funding Requirements</h2><p></p>",
  },
  {
    label: "Meeting Notes",
    docType: "meeting_notes",
    content:
      "<h1>Meeting Notes</h1><p><strong>Date:</strong> </p><p><strong>Attendees:</strong> </p><h2>Agenda</h2><p></p><h2>Discussion</h2><p></p><h2>Decisions</h2><p></p><h2>Action Items</h2><ul><li></li></ul><h2>Next Steps</h2><p></p>",
  },
  {
    label: "Literature Review",
    docType: "literature_review",
    content:
      "<h1>Literature Review</h1><h2>Introduction</h2><p></p><h2>Search Strategy</h2><p></p><h2>Thematic Analysis</h2><h3>Theme 1</h3><p></p><h3>Theme 2</h3><p></p><h3>Theme 3</h3><p></p><h2>Gaps in the Literature</h2><p></p><h2>Conclusion</h2><p></p><h2>References</h2><p></p>",
  },
  {
    label: "Case Study",
    docType: "case_study",
    content:
      "<h1>Case Study</h1><h2>Background</h2><p></p><h2>Challenge</h2><p></p><h2>Approach</h2><p></p><h2>Implementation</h2><p></p><h2>Results</h2><p></p><h2>Key Takeaways</h2><p></p>",
  },
  {
    label: "Executive Summary",
    docType: "executive_summary",
    content:
      "<h1>Executive Summary</h1><h2>Overview</h2><p></p><h2>Key Findings</h2><ul><li></li></ul><h2>Recommendations</h2><ul><li></li></ul><h2>Next Steps</h2><p></p>",
  },
];

/** The title a document made from a template gets. */
export function templateTitle(t: DocumentTemplate): string {
  return t.label === "Blank" ? "Untitled" : t.label;
}

export function readSummaries(answer: unknown): DocumentSummary[] {
  if (!Array.isArray(answer)) throw new Error("The document list could not be read");
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  return answer.map((d: Record<string, unknown>) => ({
    id: text(d?.id),
    title: text(d?.title),
    doc_type: text(d?.doc_type),
    status: text(d?.status),
    updated_at: text(d?.updated_at),
  }));
}

export function statusLabel(status: string | null | undefined): string {
  if (status === "complete") return "Complete";
  if (status === "in_progress") return "In Progress";
  return "Draft";
}

export function statusModifier(status: string | null | undefined): string {
  return status ? status : "draft";
}

/** The type as the badge shows it: "_" read as a space, letter case kept. */
export function typeBadge(docType: string): string {
  return (docType || "document").replace(/_/g, " ");
}

/** The shown title, or the placeholder built from the type. */
export function displayTitle(title: string, docType: string): { text: string; placeholder: boolean } {
  const t = title.trim();
  if (t !== "" && t.toLowerCase() !== "untitled") return { text: t, placeholder: false };
  const words = typeBadge(docType).replace(/\b\w/g, (c) => c.toUpperCase());
  return { text: `Untitled ${words} \u2014 add a title`, placeholder: true };
}

const DATE_FORMAT = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });

export function formatDocDate(iso: string): string {
  if (!iso) return "";
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : DATE_FORMAT.format(d);
}

export function filterDocuments(docs: DocumentSummary[], search: string): DocumentSummary[] {
  const needle = search.toLowerCase();
  if (needle === "") return docs;
  return docs.filter((d) => d.title.toLowerCase().includes(needle));
}

export function deleteMessage(title: string): string {
  return `"${title || "Untitled"}" will be permanently deleted. This cannot be undone.`;
}

export const WARMING_TEXT = "The local model is still loading. Try again in a moment.";

export const DOCUMENT_UPLOAD = {
  filters: [
    { name: "Documents", extensions: ["pdf", "txt", "md", "text", "csv"] },
    { name: "All Files", extensions: ["*"] },
  ],
  defaultName: "document",
  texts: {
    reading: "Reading file...",
    empty: "File is empty or could not be read.",
    asking: "Asking AI to structure the document...",
    creating: "Creating document...",
    failed: "Upload failed. Try again.",
    warming: WARMING_TEXT,
    logLabel: "Upload document failed:",
  } satisfies UploadTexts,
  emptyClearMs: 2000,
  failedClearMs: 2500,
  systemPrompt:
    "You are a document processor. Take the raw extracted text below and produce a clean, well-structured document. Format it using markdown. Extract key sections, headings, tables, and data. Do NOT include any conversational filler - only output the clean structured markdown document.",
  maxTokens: 1536,
  messagePrefix: "Raw extracted content from ",
  excerptChars: 30_000,
};
