// The tool result texts that the chat draws as cards: a chart's title and
// type, a diagram's parts and a web search's sources.

export interface ChartSummary {
  title: string;
  type: string;
}

export function parseChartResult(text: string): ChartSummary {
  const m = /^Chart\s*'([^']*)'\s*:\s*(\w+)\s+with\s+\d+\s+data\s+points/.exec(text);
  return m ? { title: m[1], type: m[2] } : { title: "Chart", type: "bar" };
}

export interface DiagramParts {
  title: string;
  type: string;
  code: string | null;
}

export function parseDiagramResult(text: string): DiagramParts {
  const m = /DIAGRAM_START\|([^|\n]*)\|([^|\n]*)\|\|([\s\S]*?)\|DIAGRAM_END/.exec(text);
  if (!m) return { title: "Diagram", type: "flowchart", code: null };
  return { title: m[1], type: m[2], code: m[3] };
}

export interface Source {
  title: string;
  url: string;
  snippet: string;
}

const NUMBERED = /^\s*\d+\.\s+(.*)$/;
const WEB_ADDRESS = /https?:\/\//i;

// The address proper: up to the first white space, without the search
// page's tracking tail.
function cleanAddress(text: string): string {
  let url = text.split(/\s/)[0];
  for (const tail of ["&rut=", "&amp;rut="]) {
    const at = url.indexOf(tail);
    if (at > 0) url = url.slice(0, at);
  }
  return url;
}

function sourceLine(line: string): { title: string; url: string } | null {
  const m = NUMBERED.exec(line);
  if (!m) return null;
  const at = m[1].search(WEB_ADDRESS);
  if (at === -1) return null;
  return { title: m[1].slice(0, at).replace(/\s*—\s*$/, "").trim(), url: cleanAddress(m[1].slice(at)) };
}

export function parseSources(text: string): Source[] {
  const lines = text.split(/\r?\n/);
  const out: Source[] = [];
  for (let i = 0; i < lines.length; i++) {
    const head = sourceLine(lines[i]);
    if (!head) continue;
    const next = lines[i + 1];
    const snippet = next !== undefined && !NUMBERED.test(next) ? next.trim() : "";
    out.push({ ...head, snippet });
  }
  return out;
}

// The host of an address without its first "www.".
export function sourceHost(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, "");
  } catch {
    return "";
  }
}

// Which card a tool message shows.
export type ToolCard = "loading" | "chart" | "diagram" | "sources" | "none";

export function toolCardFor(toolName: string | undefined, content: string): ToolCard {
  if (content === "") return "loading";
  if (toolName === "generate_chart") return "chart";
  if (toolName === "generate_diagram") return "diagram";
  if (toolName === "web_search" && !content.startsWith("Error") && !content.startsWith("No results")) return "sources";
  return "none";
}
