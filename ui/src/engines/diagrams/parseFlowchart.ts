// Reads Mermaid flowchart text into canvas nodes and edges. Reading never
// fails: what the canvas cannot show is skipped line by line or token by
// token. Every statement the canvas could not write back as it stands
// (subgraphs, classes, styles, comments, forms it does not know) is listed
// in `unread`, so the editor never rewrites such a text from the canvas.
import { isHeaderStatement } from "./flowchartHeader";
import {
  diagramNode,
  PLAIN_ARROW,
  SHAPE_BRACKETS,
  type DiagramEdge,
  type DiagramNode,
  type FlowchartGraph,
  type NodeShape,
} from "./graph";
import { findLink, splitOutside, syntaxMask } from "./statementScan";
import { diagramTooLarge } from "./textLimit";

const ID = /^[\p{L}\p{N}_]+/u;
const BARE_ID = /^[\p{L}\p{N}_]+$/u;
// "A[x]:::warm": the node is read, the class is not kept.
const CLASS_SUFFIX = /:::[\p{L}\p{N}_-]+$/u;
const SKIPPED = /^(?:subgraph|classDef|class\s|style\s|click\s|linkStyle\s)/i;
// Mermaid reads these as syntax in an unquoted label; such a label would be
// written back quoted, which is a different text.
const UNQUOTED_SYNTAX = /[[\]{}()|"]/;

// Bracket forms, longest first so "((x))" is not read as "(" "(x)" ")". Each
// shape's own form is the one the writer uses when a node has no brackets.
const FORMS: { open: string; close: string; shape: NodeShape }[] = [
  { open: "(((", close: ")))", shape: "circle" },
  { open: "((", close: "))", shape: "circle" },
  { open: "([", close: "])", shape: "default" },
  { open: "[[", close: "]]", shape: "default" },
  { open: "[(", close: ")]", shape: "default" },
  { open: "{{", close: "}}", shape: "diamond" },
  { open: "[/", close: "/]", shape: "default" },
  { open: "[\\", close: "\\]", shape: "default" },
  { open: "[/", close: "\\]", shape: "default" },
  { open: "[\\", close: "/]", shape: "default" },
  { open: ">", close: "]", shape: "default" },
  { open: "{", close: "}", shape: "diamond" },
  { open: "[", close: "]", shape: "default" },
  { open: "(", close: ")", shape: "default" },
];

export interface NodeMention {
  id: string;
  label: string;
  shape: NodeShape;
  brackets?: readonly [string, string];
  /** False when writing the node back would change its text (a class suffix, an unquoted bracket). */
  exact: boolean;
}

export interface FlowchartRead extends FlowchartGraph {
  /** Statements the canvas cannot write back, in reading order. */
  unread: string[];
}

export function unquoteLabel(label: string): string {
  const bare = isQuoted(label) ? label.slice(1, -1) : label;
  return bare.replaceAll("#quot;", '"');
}

function isQuoted(label: string): boolean {
  return label.length >= 2 && label.startsWith('"') && label.endsWith('"');
}

export function readNodeToken(token: string): NodeMention | null {
  const plain = token.replace(CLASS_SUFFIX, "");
  const classed = plain !== token;
  if (BARE_ID.test(plain)) return { id: plain, label: plain, shape: "default", exact: !classed };
  const id = ID.exec(plain)?.[0];
  if (!id) return null;
  const rest = plain.slice(id.length);
  for (const { open, close, shape } of FORMS) {
    if (!rest.startsWith(open) || !rest.endsWith(close) || rest.length < open.length + close.length + 1) continue;
    const raw = rest.slice(open.length, rest.length - close.length);
    const own = SHAPE_BRACKETS[shape];
    const mention: NodeMention = {
      id,
      label: unquoteLabel(raw),
      shape,
      exact: !classed && (isQuoted(raw) || !UNQUOTED_SYNTAX.test(raw)),
    };
    if (own[0] !== open || own[1] !== close) mention.brackets = [open, close];
    return mention;
  }
  return null;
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
    if (!trimmed) continue;
    // A comment or directive runs to the end of its line, ";" included.
    if (trimmed.startsWith("%%")) {
      found.push(trimmed);
      continue;
    }
    for (const part of splitOutside(trimmed, ";")) {
      const statement = part.trim();
      if (statement) found.push(statement);
    }
  }
  return found;
}

function isSkipped(statement: string): boolean {
  return statement === "end" || statement.startsWith("%%") || SKIPPED.test(statement);
}

class GraphBuilder {
  readonly nodes: DiagramNode[] = [];
  readonly edges: DiagramEdge[] = [];
  private readonly byId = new Map<string, DiagramNode>();

  mention({ id, label, shape, brackets }: NodeMention): void {
    const shown = label || id;
    const known = this.byId.get(id);
    if (!known) {
      const node = diagramNode(id, shown, shape);
      if (brackets) node.data.brackets = brackets;
      this.byId.set(id, node);
      this.nodes.push(node);
    } else if (shown !== id) {
      known.data = brackets ? { label: shown, shape, brackets } : { label: shown, shape };
    }
  }

  link(source: string, target: string, label: string, arrow: string): void {
    const edge: DiagramEdge = { id: `e-${source}-${target}-${this.edges.length}`, source, target };
    if (label) edge.label = label;
    if (arrow !== PLAIN_ARROW) edge.data = { arrow };
    this.edges.push(edge);
  }
}

/** Reads one statement into the graph; answers whether all of it was read as it stands. */
function readStatement(statement: string, graph: GraphBuilder): boolean {
  const mask = syntaxMask(statement);
  const pieces: string[] = [];
  const links: { label: string; arrow: string }[] = [];
  let from = 0;
  for (let link = findLink(statement, mask, 0); link; link = findLink(statement, mask, from)) {
    pieces.push(statement.slice(from, link.start).trim());
    links.push(link);
    from = link.end;
  }
  pieces.push(statement.slice(from).trim());

  let exact = true;
  const read = (token: string) => {
    const node = readNodeToken(token);
    if (!node?.exact) exact = false;
    return node;
  };
  if (links.length === 0) {
    const tokens = nodeTokens(statement);
    for (const token of tokens) {
      const node = read(token);
      if (node) graph.mention(node);
    }
    return exact && tokens.length > 0;
  }
  for (let i = 0; i < links.length; i++) {
    const lefts = nodeTokens(pieces[i]);
    const rights = nodeTokens(pieces[i + 1]);
    if (lefts.length === 0 || rights.length === 0) exact = false;
    for (const leftToken of lefts) {
      const left = read(leftToken);
      if (!left) continue;
      graph.mention(left);
      for (const rightToken of rights) {
        const right = read(rightToken);
        if (!right) continue;
        graph.mention(right);
        graph.link(left.id, right.id, links[i].label, links[i].arrow);
      }
    }
  }
  return exact;
}

/** Nodes all at 0, 0, edges in reading order, and what was not read; nothing for an oversized text. */
export function parseFlowchart(text: string): FlowchartRead {
  const graph = new GraphBuilder();
  if (diagramTooLarge(text)) return { nodes: [], edges: [], unread: [] };
  const unread: string[] = [];
  const found = statements(text);
  const start = found.length > 0 && isHeaderStatement(found[0]) ? 1 : 0;
  // A header with more on it than the direction loses the rest when written.
  if (start === 1 && !/^(?:graph|flowchart)\s+(?:TD|TB|LR|RL|BT)$/i.test(found[0])) unread.push(found[0]);
  for (const statement of found.slice(start)) {
    if (isSkipped(statement)) unread.push(statement);
    else if (!readStatement(statement, graph)) unread.push(statement);
  }
  return { nodes: graph.nodes, edges: graph.edges, unread };
}
