// Editor JSON to HTML, for the exporters and the pages that look for chart
// and diagram blocks. The output is fixed byte for byte: other pages and
// the agent's tools read these forms.
import DOMPurify from "dompurify";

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

const ACCENTS: Record<string, string> = {
  info: "#3b82f6",
  warning: "#f59e0b",
  success: "#10b981",
  danger: "#ef4444",
  tip: "#a855f7",
};

const BLOCK_TYPES = new Set([
  "image-block",
  "canvas-block",
  "chart-block",
  "diagram-block",
  "math-block",
  "table-block",
  "legacy-block",
  "divider",
  "callout",
  "toggle",
  "code-block",
  "toc",
  "todo",
]);

interface Context {
  headings: Node[];
}

function childrenOf(node: Node): Node[] {
  return Array.isArray(node.children) ? (node.children.filter(isObject) as Node[]) : [];
}

function payloadOf(node: Node): Node {
  return isObject(node.payload) ? node.payload : {};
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
      if (typeof node.type === "string" && BLOCK_TYPES.has(node.type)) return blockForm(node, ctx, depth);
      return inlineAll(childrenOf(node), ctx, depth + 1);
  }
}

function inlineAll(nodes: Node[], ctx: Context, depth: number): string {
  let out = "";
  for (const n of nodes) out += inline(n, ctx, depth);
  return out;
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

function imageBlock(node: Node): string {
  const p = isObject(node.payload) ? node.payload : node;
  const parts: string[] = [];
  if (typeof p.width === "number" && p.width !== 0) parts.push(`width: ${p.width}px`);
  if (p.layout === "wrap-left") parts.push("float: left; margin: 0 20px 12px 0");
  else if (p.layout === "wrap-right") parts.push("float: right; margin: 0 0 12px 20px");
  else if (p.layout === "full-width") parts.push("width: 100%");
  const style = parts.length > 0 ? ` style="${parts.join("; ")}"` : "";
  const caption = textOr(p.caption, "");
  return (
    `<figure data-type="image-block"${style}><img src="${escapeHtml(textOr(p.src, ""))}" alt="${escapeHtml(textOr(p.alt, ""))}" />` +
    (caption !== "" ? `<figcaption>${escapeHtml(caption)}</figcaption>` : "") +
    "</figure>"
  );
}

function chartBlock(node: Node): string {
  const config = isObject(payloadOf(node).config) ? (payloadOf(node).config as Node) : {};
  const title = [config.title, config.type].find((v) => typeof v === "string" && v !== "") as string | undefined;
  return (
    `<div data-type="chart-block" data-chart-config="${escapeHtml(JSON.stringify(config))}">` +
    `<p style="text-align:center">📊 ${escapeHtml(title ?? "Chart")}</p></div>`
  );
}

function divider(node: Node): string {
  const p = payloadOf(node);
  const style = textOr(p.style, "thin");
  const color = escapeHtml(typeof p.color === "string" ? p.color : "#9ca3af");
  if (style === "double") return `<hr style="border: 0; border-top: 3px double ${color}; margin: 16px 0" />`;
  const width = style === "thick" ? 3 : 1;
  const kind = style === "dashed" || style === "dotted" ? style : "solid";
  return `<hr style="border: 0; border-top: ${width}px ${kind} ${color}; margin: 16px 0" />`;
}

function callout(node: Node): string {
  const p = payloadOf(node);
  const variant = textOr(p.variant, "info");
  const accent = typeof p.accent === "string" ? p.accent : (ACCENTS[variant] ?? ACCENTS.info);
  const background = typeof p.background === "string" ? p.background : `${accent}1A`;
  const icon = typeof p.icon === "string" ? p.icon : "";
  const a = escapeHtml(accent);
  return (
    `<div data-type="callout" data-variant="${escapeHtml(variant)}" style="display:flex;gap:10px;padding:12px 14px;margin:12px 0;` +
    `background:${escapeHtml(background)};border-left:3px solid ${a};border-radius:6px">` +
    `<span style="color:${a}">${escapeHtml(icon)}</span><div>${escapeHtml(textOr(p.text, ""))}</div></div>`
  );
}

function codeBlock(node: Node): string {
  const p = payloadOf(node);
  const language = textOr(p.language, "");
  const cls = language !== "" && language !== "plaintext" ? ` class="language-${escapeHtml(language)}"` : "";
  const caption = textOr(p.caption, "");
  return (
    `<figure data-type="code-block"><pre><code${cls}>${escapeHtml(textOr(p.code, ""))}</code></pre>` +
    (caption !== "" ? `<figcaption>${escapeHtml(caption)}</figcaption>` : "") +
    "</figure>"
  );
}

function toc(ctx: Context): string {
  let out = '<nav data-type="toc"><ul>';
  for (const h of ctx.headings) {
    const margin = h.tag === "h3" ? 24 : h.tag === "h2" ? 12 : 0;
    const label = childrenOf(h)
      .filter((c) => c.type === "text")
      .map((c) => textOr(c.text, ""))
      .join("");
    out += `<li style="margin-left:${margin}px">${escapeHtml(label)}</li>`;
  }
  return out + "</ul></nav>";
}

// Stored legacy markup may come from the web by way of the agent: it is
// written without scripts, handlers or frames, so an export never runs it.
function legacyHtml(node: Node): string {
  const html = isObject(node.fields) ? textOr(node.fields.originalHtml, "") : "";
  if (html === "") return "";
  if (!DOMPurify.isSupported) return escapeHtml(html);
  return DOMPurify.sanitize(html);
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
    case "image-block":
      return imageBlock(node);
    case "canvas-block":
      return '<p style="text-align:center;color:#888;border:1px dashed #888;padding:24px">[Free-position canvas]</p>';
    case "chart-block":
      return chartBlock(node);
    case "diagram-block": {
      const code = escapeHtml(textOr(payloadOf(node).code, ""));
      return `<div data-type="diagram-block" data-diagram-code="${code}"><pre>${code}</pre></div>`;
    }
    case "math-block": {
      const p = payloadOf(node);
      const e = escapeHtml(textOr(p.expression, ""));
      return p.mode === "block" ? `<p style="text-align:center;font-style:italic">$$${e}$$</p>` : `<span>$${e}$</span>`;
    }
    case "table-block": {
      const title = payloadOf(node).title;
      return `<p style="text-align:center;color:#888">[Table: ${escapeHtml(typeof title === "string" && title !== "" ? title : "Spreadsheet")}]</p>`;
    }
    case "divider":
      return divider(node);
    case "callout":
      return callout(node);
    case "toggle": {
      const p = payloadOf(node);
      const summary = typeof p.summary === "string" && p.summary !== "" ? p.summary : "Toggle";
      return `<details${p.open === true ? " open" : ""}><summary>${escapeHtml(summary)}</summary>${escapeHtml(textOr(p.details, ""))}</details>`;
    }
    case "code-block":
      return codeBlock(node);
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
    case "toc":
      return toc(ctx);
    case "todo": {
      const p = payloadOf(node);
      return `<p style="margin:4px 0"><span aria-hidden>${p.checked === true ? "☑" : "☐"}</span> ${escapeHtml(textOr(p.text, ""))}</p>`;
    }
    case "page":
      return page(node, ctx, depth);
    case "legacy-block":
      return legacyHtml(node);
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
