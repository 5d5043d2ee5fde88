// Writes the canvas back as Mermaid flowchart text: the header, one line per
// node, one line per edge. Positions never go into the text.
import type { DiagramEdge, DiagramNode, FlowDirection } from "./graph";

// Characters Mermaid reads as syntax inside brackets, and the link and
// separator tokens a label typed on the canvas may hold; quoted, they are
// label text for Mermaid and for our reader alike.
const NEEDS_QUOTES = /[[\]{}|()"&;]|-->|---|-\.->|==>/;

export function quoteMermaidLabel(label: string): string {
  // A label is one line; a line break would end the node's statement.
  const oneLine = label.replace(/[\r\n]+/g, " ");
  // Empty brackets are not a node; "" reads back as the node's id.
  if (oneLine === "") return '""';
  return NEEDS_QUOTES.test(oneLine) ? `"${oneLine.replaceAll('"', "#quot;")}"` : oneLine;
}

function nodeLine({ id, data }: DiagramNode): string {
  const label = quoteMermaidLabel(data.label);
  if (data.shape === "diamond") return `${id}{${label}}`;
  if (data.shape === "circle") return `${id}((${label}))`;
  return `${id}[${label}]`;
}

function edgeLine({ source, target, label }: DiagramEdge): string {
  return typeof label === "string" && label !== "" ? `${source} -->|${label}| ${target}` : `${source} --> ${target}`;
}

export function writeFlowchart(nodes: DiagramNode[], edges: DiagramEdge[], direction: FlowDirection): string {
  return [`graph ${direction}`, ...nodes.map((node) => `  ${nodeLine(node)}`), ...edges.map((edge) => `  ${edgeLine(edge)}`)].join("\n");
}
