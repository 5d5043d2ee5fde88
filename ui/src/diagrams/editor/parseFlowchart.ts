// Reads Mermaid flowchart text into canvas nodes and edges. What the canvas
// cannot show (subgraphs, classes, styles, comments) is skipped line by line
// or token by token; reading never fails.
import { isHeaderStatement } from "./flowchartHeader";
import { diagramNode, type DiagramEdge, type DiagramNode, type FlowchartGraph, type NodeShape } from "./graph";
import { findLink, splitOutside, syntaxMask } from "./statementScan";
import { diagramTooLarge } from "./textLimit";

const ID = "[\\p{L}\\p{N}_]+";
// Tried in this order; each must match the whole token.
const NODE_FORMS: { pattern: RegExp; shape: NodeShape }[] = [
  { pattern: new RegExp(`^(${ID})\\{([\\s\\S]+)\\}$`, "u"), shape: "diamond" },
  { pattern: new RegExp(`^(${ID})\\(\\(([\\s\\S]+)\\)\\)$`, "u"), shape: "circle" },
  { pattern: new RegExp(`^(${ID})\\[([\\s\\S]+)\\]$`, "u"), shape: "default" },
  { pattern: new RegExp(`^(${ID})\\(([\\s\\S]+)\\)$`, "u"), shape: "default" },
];
const BARE_ID = new RegExp(`^${ID}$`, "u");
// "A[x]:::warm" keeps its node; the class goes the way of class statements.
const CLASS_SUFFIX = /:::[\p{L}\p{N}_-]+$/u;

const SKIPPED = /^(?:subgraph|classDef|class\s|style\s|click\s)/i;

interface NodeMention {
  id: string;
  label: string;
  shape: NodeShape;
}

export function unquoteLabel(label: string): string {
  const bare = label.length >= 2 && label.startsWith('"') && label.endsWith('"') ? label.slice(1, -1) : label;
  return bare.replaceAll("#quot;", '"');
}

export function readNodeToken(token: string): NodeMention | null {
  const plain = token.replace(CLASS_SUFFIX, "");
  for (const { pattern, shape } of NODE_FORMS) {
    const match = pattern.exec(plain);
    if (match) return { id: match[1], label: unquoteLabel(match[2]), shape };
  }
  return BARE_ID.test(plain) ? { id: plain, label: plain, shape: "default" } : null;
}

function nodeTokens(piece: string): string[] {
  return splitOutside(piece, "&")
    .map((token) => token.trim())
    .filter(Boolean);
}

/** Statements in reading order: lines, and ";"-separated parts of a line. */
function statements(text: string): string[] {
  const found: string[] = [];
  for (const line of text.split("\n")) {
    const trimmed = line.trim();
    // A comment or directive runs to the end of its line, ";" included.
    if (!trimmed || trimmed.startsWith("%%")) continue;
    for (const part of splitOutside(trimmed, ";")) {
      const statement = part.trim();
      if (statement) found.push(statement);
    }
  }
  return found;
}

function isSkipped(statement: string): boolean {
  return statement === "end" || SKIPPED.test(statement);
}

class GraphBuilder {
  readonly nodes: DiagramNode[] = [];
  readonly edges: DiagramEdge[] = [];
  private readonly byId = new Map<string, DiagramNode>();

  mention({ id, label, shape }: NodeMention): void {
    const shown = label || id;
    const known = this.byId.get(id);
    if (!known) {
      const node = diagramNode(id, shown, shape);
      this.byId.set(id, node);
      this.nodes.push(node);
    } else if (shown !== id) {
      known.data = { label: shown, shape };
    }
  }

  link(source: string, target: string, label: string): void {
    const edge: DiagramEdge = { id: `e-${source}-${target}-${this.edges.length}`, source, target };
    if (label) edge.label = label;
    this.edges.push(edge);
  }
}

function readStatement(statement: string, graph: GraphBuilder): void {
  const mask = syntaxMask(statement);
  const pieces: string[] = [];
  const labels: string[] = [];
  let from = 0;
  for (let link = findLink(statement, mask, 0); link; link = findLink(statement, mask, from)) {
    pieces.push(statement.slice(from, link.start).trim());
    labels.push(link.label);
    from = link.end;
  }
  pieces.push(statement.slice(from).trim());

  if (labels.length === 0) {
    for (const token of nodeTokens(statement)) {
      const node = readNodeToken(token);
      if (node) graph.mention(node);
    }
    return;
  }
  for (let i = 0; i < labels.length; i++) {
    const rights = nodeTokens(pieces[i + 1]);
    for (const leftToken of nodeTokens(pieces[i])) {
      const left = readNodeToken(leftToken);
      if (!left) continue;
      graph.mention(left);
      for (const rightToken of rights) {
        const right = readNodeToken(rightToken);
        if (!right) continue;
        graph.mention(right);
        graph.link(left.id, right.id, labels[i]);
      }
    }
  }
}

/** Nodes all at 0, 0 and edges in reading order; nothing for an oversized text. */
export function parseFlowchart(text: string): FlowchartGraph {
  const graph = new GraphBuilder();
  if (diagramTooLarge(text)) return { nodes: [], edges: [] };
  const found = statements(text);
  const start = found.length > 0 && isHeaderStatement(found[0]) ? 1 : 0;
  for (const statement of found.slice(start)) {
    if (!isSkipped(statement)) readStatement(statement, graph);
  }
  return { nodes: graph.nodes, edges: graph.edges };
}
