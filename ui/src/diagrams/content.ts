// The stored form of a diagram or chart document: a heading with the title
// followed by the Mermaid code block or the chart block. The backend's
// diagram and chart tools write the same form, so both read each other's.
import type { ChartConfig } from "../engines/charts";
import { editorJsonToHtml } from "../engines/editor/convert/exportHtml";
import { isEditorJson } from "../engines/editor/format/classify";
import { escapeHtml } from "../text/cut";

export const NEW_DIAGRAM_TITLE = "Untitled Diagram";
export const NEW_CHART_TITLE = "Untitled Chart";
export const SAMPLE_DIAGRAM_CODE = "graph TD\n  A[Start] --> B{Decision}\n  B -->|Yes| C[Continue]\n  B -->|No| D[Stop]\n";

export function newChartConfig(): ChartConfig {
  return {
    type: "bar",
    title: "",
    data: [
      { name: "Category A", value: 12 },
      { name: "Category B", value: 8 },
      { name: "Category C", value: 5 },
    ],
    xKey: "name",
    yKey: "value",
  };
}

const REFERENCES: Record<string, string> = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&#39;": "'" };

/** The five references back to their characters in one pass: a decoded "&" never starts another. */
export function decodeHtml(text: string): string {
  return text.replace(/&(?:amp|lt|gt|quot|#39);/g, (ref) => REFERENCES[ref]);
}

export function diagramContent(title: string, code: string): string {
  return `<h1>${escapeHtml(title)}</h1><pre><code class="language-mermaid">${escapeHtml(code)}</code></pre>`;
}

export function chartContent(title: string, config: ChartConfig): string {
  return `<h1>${escapeHtml(title)}</h1><div data-type="chart-block" data-chart-config="${escapeHtml(JSON.stringify(config))}"></div>`;
}

/** Stored content as HTML: editor JSON is converted, anything else taken as it is. */
export function contentHtml(content: unknown): string {
  if (typeof content !== "string") return "";
  return isEditorJson(content) ? editorJsonToHtml(content) : content;
}

const FIRST_H1 = /<h1(?:\s[^>]*)?>([\s\S]*?)<\/h1>/;
const TAGS = /<[^>]*>/g;

export function readTitle(html: string, fallback: string): string {
  const inner = FIRST_H1.exec(html)?.[1];
  const title = inner === undefined ? "" : decodeHtml(inner.replace(TAGS, "")).trim();
  return title !== "" ? title : fallback;
}

// Only the opening tag exactly as the writer writes it counts.
const MERMAID_CODE = /<code class="language-mermaid">([\s\S]*?)<\/code>/;
const DIAGRAM_CODE_ATTRIBUTE = /\sdata-diagram-code="([^"]*)"/;

/** The Mermaid code, or null when the content holds none. */
export function readMermaidCode(html: string): string | null {
  const code = MERMAID_CODE.exec(html)?.[1] ?? DIAGRAM_CODE_ATTRIBUTE.exec(html)?.[1];
  return code === undefined ? null : decodeHtml(code);
}

export type StoredChart =
  | { kind: "read"; config: ChartConfig }
  // The document holds no chart block: there is nothing a save could lose.
  | { kind: "none" }
  // A chart block is stored but cannot be read: a save would overwrite it.
  | { kind: "unreadable"; error: string };

const CHART_CONFIG_ATTRIBUTE = /\sdata-chart-config="([^"]*)"/;

export function readStoredChart(html: string): StoredChart {
  const raw = CHART_CONFIG_ATTRIBUTE.exec(html)?.[1];
  if (raw === undefined) return { kind: "none" };
  let parsed: unknown;
  try {
    parsed = JSON.parse(decodeHtml(raw));
  } catch (err) {
    return { kind: "unreadable", error: err instanceof Error ? err.message : String(err) };
  }
  const data = (parsed as { data?: unknown } | null)?.data;
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed) || !Array.isArray(data)) {
    return { kind: "unreadable", error: "The chart definition has no data list" };
  }
  return { kind: "read", config: parsed as ChartConfig };
}

/** The content's words: tags as spaces, runs of white space as one, trimmed. */
export function contentText(html: string): string {
  return decodeHtml(html.replace(TAGS, " ")).replace(/\s+/g, " ").trim();
}
