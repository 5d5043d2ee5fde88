// Writes the canvas back as Mermaid flowchart text: the header, one line per
// node, one line per edge. Positions never go into the text; the brackets
// and link forms a text was read with are written back as they were.
import { edgeArrow, SHAPE_BRACKETS, type DiagramEdge, type DiagramNode, type FlowDirection } from "./graph";

// Characters Mermaid reads as syntax inside brackets, and the link and
// separator tokens a label typed on the canvas may hold; quoted, they are
// label text for Mermaid and for our reader alike.
const NEEDS_QUOTES = /[[\]{}|()"&;/\\]|--|==|-\./;

export function quoteMermaidLabel(label: string): string {
  // A label is one line; a line break would end the node's statement.
  const oneLine = label.replace(/[\r\n]+/g, " ");
  // Empty brackets are not a node; "" reads back as the node's id.
  if (oneLine === "") return '""';
  return NEEDS_QUOTES.test(oneLine) ? `"${oneLine.replaceAll('"', "#quot;")}"` : oneLine;
}

function nodeLine({ id, data }: DiagramNode): string {
  const [open, close] = data.brackets ?? SHAPE_BRACKETS[data.shape] ?? SHAPE_BRACKETS.default;
  return `${id}${open}${quoteMermaidLabel(data.label)}${close}`;
}

function edgeLine(edge: DiagramEdge): string {
  const { source, target, label } = edge;
  const arrow = edgeArrow(edge);
  return typeof label === "string" && label !== "" ? `${source} ${arrow}|${label}| ${target}` : `${source} ${arrow} ${target}`;
}

export function writeFlowchart(nodes: DiagramNode[], edges: DiagramEdge[], direction: FlowDirection): string {
  return [`graph ${direction}`, ...nodes.map((node) => `  ${nodeLine(node)}`), ...edges.map((edge) => `  ${edgeLine(edge)}`)].join("\n");
}
