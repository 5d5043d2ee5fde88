// What the editor starts with for one stored document.
import type { ChartConfig } from "../engines/charts";
import {
  contentHtml,
  contentText,
  NEW_CHART_TITLE,
  NEW_DIAGRAM_TITLE,
  newChartConfig,
  readMermaidCode,
  readStoredChart,
  readTitle,
  SAMPLE_DIAGRAM_CODE,
} from "./content";

export interface DiagramRecord {
  id: string;
  title: string;
  doc_type: string;
  status: string;
  updated_at: string;
  content: string;
}

export const NO_MERMAID_NOTICE = "This document has content but no Mermaid diagram. Editing the diagram will replace its content.";
export const UNREADABLE_CHART_NOTICE =
  "This chart's stored definition could not be read, so it is shown as a new chart. Changes here are not saved, and the stored chart is kept as it is.";

export interface OpenedDocument {
  record: DiagramRecord;
  isChart: boolean;
  title: string;
  code: string;
  chart: ChartConfig;
  notice: string | null;
  /** The stored content cannot be read back: nothing may be written over it. */
  readOnly: boolean;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** The record `get_document` answered, or null when it is not one. */
export function readRecord(answer: unknown): DiagramRecord | null {
  if (typeof answer !== "object" || answer === null || Array.isArray(answer)) return null;
  const r = answer as Record<string, unknown>;
  if (typeof r.id !== "string" || r.id === "") return null;
  return { id: r.id, title: text(r.title), doc_type: text(r.doc_type), status: text(r.status), updated_at: text(r.updated_at), content: text(r.content) };
}

// A heading and a few stray characters are not content worth a warning.
const SLACK_CHARS = 4;

export function openDocument(record: DiagramRecord): OpenedDocument {
  const html = contentHtml(record.content);
  const isChart = record.doc_type === "chart";
  const title = readTitle(html, record.title);
  const base = { record, isChart, title, code: SAMPLE_DIAGRAM_CODE, chart: newChartConfig(), notice: null, readOnly: false };
  if (isChart) {
    const stored = readStoredChart(html);
    if (stored.kind === "read") return { ...base, chart: stored.config };
    if (stored.kind === "unreadable") return { ...base, notice: UNREADABLE_CHART_NOTICE, readOnly: true };
    return base;
  }
  const code = readMermaidCode(html);
  if (code !== null) return { ...base, code };
  if (contentText(html).length > record.title.length + SLACK_CHARS) return { ...base, code: "", notice: NO_MERMAID_NOTICE };
  return base;
}

export function placeholderTitle(isChart: boolean): string {
  return isChart ? NEW_CHART_TITLE : NEW_DIAGRAM_TITLE;
}
