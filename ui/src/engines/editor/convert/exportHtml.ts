// Editor JSON to HTML, for the exporters and the pages that look for chart
// and diagram blocks. The output is fixed byte for byte: other pages and
// the agent's tools read these forms.
import { blockKindOf } from "../blocks/lookup";
import { escapeHtml } from "../format/escape";
import { isObject, parseJson, textOr, type JsonObject } from "../format/json";
import { isSafeLinkUrl } from "../format/links";

type Node = JsonObject;

// Nesting beyond this is not a document the editor wrote; deeper parts are dropped.
const MAX_DEPTH = 400;


const MARKS: [number, string][] = [
  [16, "code"],
  [1, "strong"],
  [2, "em"],
  [4, "s"],
  [8, "u"],
  [32, "sub"],
  [64, "sup"],
];

// A block kind's node with an HTML form is written by its kind, in a line of text too.
const hasBlockForm = (type: unknown) => blockKindOf(type)?.toHtml !== undefined;

interface Context {
  headings: Node[];
}

function childrenOf(node: Node): Node[] {
  return Array.isArray(node.children) ? (node.children.filter(isObject) as Node[]) : [];
}

function text(node: Node): string {
  let out = escapeHtml(textOr(node.text, ""));
  const format = typeof node.format === "number" ? node.format : 0;
  for (const [bit, tag] of MARKS) if (format & bit) out = `<${tag}>${out}</${tag}>`;
  const style = textOr(node.style, "").trim();
  if (style !== "") out = `<span style="${escapeHtml(style)}">${out}</span>`;
  return out;
}

function linkUrl(node: Node): string {
  const own = node.url;
  const older = isObject(node.fields) ? node.fields.url : undefined;
  const url = typeof own === "string" && own !== "" ? own : typeof older === "string" && older !== "" ? older : "#";
  return isSafeLinkUrl(url) ? url : "#";
}

function inline(node: Node, ctx: Context, depth: number): string {
  if (depth > MAX_DEPTH) return "";
  switch (node.type) {
    case "text":
    case "tab":
      return text(node);
    case "linebreak":
      return "<br />";
    case "link": {
      const target = typeof node.target === "string" && node.target !== "" ? ` target="${escapeHtml(node.target)}"` : "";
      return `<a href="${escapeHtml(linkUrl(node))}"${target}>${inlineAll(childrenOf(node), ctx, depth + 1)}</a>`;
    }
    default:
      if (hasBlockForm(node.type)) return blockForm(node, ctx, depth);
      return inlineAll(childrenOf(node), ctx, depth + 1);
  }
}

function inlineAll(nodes: Node[], ctx: Context, depth: number): string {
  let out = "";
  for (const n of nodes) out += inline(n, ctx, depth);
  return out;
}

/** Inline nodes (text, line breaks, links) as the HTML a paragraph would hold. */
export function inlineNodesHtml(nodes: readonly JsonObject[]): string {
  return inlineAll(nodes.filter(isObject) as Node[], { headings: [] }, 0);
}

function blocks(nodes: Node[], ctx: Context, depth: number): string {
  let out = "";
  for (const n of nodes) out += blockForm(n, ctx, depth);
  return out;
}

// A nested list stands in the format as an extra item holding only the
// list; in HTML it goes inside the item before it, so it reads back nested.
function listItems(list: Node, ctx: Context, depth: number): string {
  const items: string[] = [];
  for (const item of childrenOf(list)) {
    if (item.type !== "listitem") continue;
    const kids = childrenOf(item);
    if (kids.length > 0 && kids.every((k) => k.type === "list")) {
      const nested = kids.map((k) => blockForm(k, ctx, depth + 2)).join("");
      if (items.length > 0) items[items.length - 1] += nested;
      else items.push(nested);
      continue;
    }
    items.push(kids.map((k) => (k.type === "list" ? blockForm(k, ctx, depth + 2) : inline(k, ctx, depth + 2))).join(""));
  }
  return items.map((i) => `<li>${i}</li>`).join("");
}

function page(node: Node, ctx: Context, depth: number): string {
  const settings = isObject(node.page) ? node.page : {};
  const size = escapeHtml(textOr(settings.size, "letter"));
  const orientation = escapeHtml(textOr(settings.orientation, "portrait"));
  const parts: string[] = [];
  if (typeof settings.background === "string" && settings.background !== "") parts.push(`background:${escapeHtml(settings.background)}`);
  if (isObject(settings.margins)) {
    const m = settings.margins;
    const px = (v: unknown) => escapeHtml(String(v));
    parts.push(`padding:${px(m.top)}px ${px(m.right)}px ${px(m.bottom)}px ${px(m.left)}px`);
  }
  const style = parts.length > 0 ? ` style="${parts.join("; ")}"` : "";
  return (
    `<section data-type="page" data-page-size="${size}" data-page-orientation="${orientation}"${style}>` +
    blocks(childrenOf(node), ctx, depth + 1) +
    "</section>"
  );
}

function blockForm(node: Node, ctx: Context, depth: number): string {
  if (depth > MAX_DEPTH) return "";
  const toHtml = blockKindOf(node.type)?.toHtml;
  if (toHtml) return toHtml(node, ctx);
  const kids = childrenOf(node);
  switch (node.type) {
    case "paragraph": {
      const inner = inlineAll(kids, ctx, depth + 1);
      return inner === "" ? "<p><br /></p>" : `<p>${inner}</p>`;
    }
    case "heading": {
      const tag = node.tag === undefined ? "h1" : node.tag;
      if (typeof tag !== "string" || !/^h[1-6]$/.test(tag)) return "";
      return `<${tag}>${inlineAll(kids, ctx, depth + 1)}</${tag}>`;
    }
    case "quote": {
      let inner = "";
      for (const k of kids) inner += isInlineNode(k) ? inline(k, ctx, depth + 1) : blockForm(k, ctx, depth + 1);
      return inner === "" ? "<blockquote><br /></blockquote>" : `<blockquote>${inner}</blockquote>`;
    }
    case "list": {
      const tag = node.listType === "number" ? "ol" : "ul";
      const start = typeof node.start === "number" && node.start > 1 ? ` start="${node.start}"` : "";
      return `<${tag}${start}>${listItems(node, ctx, depth)}</${tag}>`;
    }
    case "code": {
      const lang = isObject(node.fields) && typeof node.fields.language === "string" ? node.fields.language : null;
      const cls = lang !== null ? ` class="language-${escapeHtml(lang)}"` : "";
      return `<pre><code${cls}>${inlineAll(kids, ctx, depth + 1)}</code></pre>`;
    }
    case "horizontalrule":
      return "<hr />";
    case "column": {
      const n = typeof node.columns === "number" ? node.columns : 2;
      let out = `<div data-type="column" style="display:grid;grid-template-columns:repeat(${n}, minmax(0, 1fr));gap:16px">`;
      for (const item of kids) if (item.type === "column-item") out += `<div>${blocks(childrenOf(item), ctx, depth + 2)}</div>`;
      return out + "</div>";
    }
    case "column-item": {
      const inner = blocks(kids, ctx, depth + 1);
      return inner === "" ? "<p><br /></p>" : inner;
    }
    case "page":
      return page(node, ctx, depth);
    default:
      return blocks(kids, ctx, depth + 1);
  }
}

function isInlineNode(node: Node): boolean {
  return node.type === "text" || node.type === "tab" || node.type === "linebreak" || node.type === "link";
}

function collectHeadings(node: Node, out: Node[], depth: number): void {
  if (depth > MAX_DEPTH) return;
  for (const c of childrenOf(node)) {
    if (c.type === "heading") out.push(c);
    collectHeadings(c, out, depth + 1);
  }
}

export function editorJsonToHtml(json: string): string {
  const parsed = typeof json === "string" ? parseJson(json) : undefined;
  if (!isObject(parsed) || !isObject(parsed.root)) return "";
  const root = parsed.root;
  const kids = childrenOf(root);
  if (kids.length === 0) return "";
  const ctx: Context = { headings: [] };
  collectHeadings(root, ctx.headings, 0);
  return blocks(kids, ctx, 0);
}
