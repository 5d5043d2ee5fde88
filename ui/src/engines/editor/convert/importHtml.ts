// HTML (as the agent's tools and older pages store it) to editor JSON.
// The HTML is parsed into an inert document: nothing in it loads or runs,
// where markup set on a live element would fire its onerror at once.
import type { BlockKind } from "../blocks/kind";
import { BLOCK_KINDS } from "../blocks/registry";
import { isObject, type JsonObject } from "../format/json";
import { isSafeLinkUrl } from "../format/links";
import { inlineNodesHtml } from "./exportHtml";
import { parseInertHtml } from "../format/inertHtml";
import {
  elementJson,
  headingJson,
  legacyJson,
  linkJson,
  listItemJson,
  pageJson,
  paragraphJson,
  rootJson,
  rootJsonText,
  textJson,
  type NodeJson,
} from "../format/shapes";

const FORMAT_BITS: Record<string, number> = {
  b: 1,
  strong: 1,
  i: 2,
  em: 2,
  u: 8,
  s: 4,
  strike: 4,
  del: 4,
  code: 16,
  // The format holds sub- and superscript, which exclude each other: the inner one stands.
  sub: 32,
  sup: 64,
};
const EXCLUDES: Record<number, number> = { 32: 64, 64: 32 };

// Deeper markup than this is flattened to its text: a hostile page must
// not exhaust the stack of the page that opens it.
const MAX_DEPTH = 200;

// Their content is never shown by a browser, so it is not document text.
const HIDDEN = new Set(["script", "style", "template", "noscript", "head", "title", "meta", "link"]);

const TEXT_NODE = 3;
const ELEMENT_NODE = 1;

// Inline markup: at block level it joins the text around it in one
// paragraph, marks kept (a picture stands as a block of its own there).
const INLINE = new Set([
  "a", "abbr", "b", "bdi", "bdo", "big", "br", "cite", "code", "data", "del", "dfn", "em", "font", "i", "ins", "kbd", "label",
  "mark", "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup", "time", "tt", "u", "var", "wbr",
]);
const BLOCK_INSIDE = "address,article,aside,blockquote,details,div,dl,figure,footer,h1,h2,h3,h4,h5,h6,header,hr,li,main,nav,ol,p,pre,section,table,ul";

const NOT_BLANK = /\S/;

// Web addresses are by far the most common links; the full check is for the rest.
const PLAIN_WEB_LINK = /^https?:\/\/[^\u0000-\u0020\u007f-\u009f]*$/i;

function nameOf(el: Element): string {
  return el.localName;
}

function textOf(node: Node | null | undefined): string {
  return node?.textContent ?? "";
}

type Reader = (el: Element) => NodeJson;

// The block kinds' readers: by data-type attribute, by tag at block level,
// and by tag inside a line of text.
function readers(pick: (fromHtml: NonNullable<BlockKind["fromHtml"]>) => Record<string, Reader> | undefined): Map<string, Reader> {
  return new Map(BLOCK_KINDS.flatMap((k: BlockKind) => Object.entries((k.fromHtml && pick(k.fromHtml)) ?? {})));
}
const BY_DATA_TYPE = readers((f) => f.dataTypes);
const BY_TAG = readers((f) => f.tags);
const BY_INLINE_TAG = readers((f) => f.inlineTags);

// Appends a run of text to `out`: to the run before it when that one has the
// same format, as the editor keeps neighbouring runs of one format as one.
function pushText(out: NodeJson[], text: string, format: number): void {
  const last = out[out.length - 1];
  if (last !== undefined && last.type === "text" && last.format === format) last.text = (last.text as string) + text;
  else out.push(textJson(text, format));
}

// The format bits an element adds to the text inside it; sub- and
// superscript exclude each other, and the inner one stands.
function formatWithin(name: string, format: number): number {
  const bit = FORMAT_BITS[name];
  if (bit === undefined) return format;
  const other = EXCLUDES[bit] ?? 0;
  return (format & ~other) | bit;
}

// Appends the inline nodes of `node` to `out` (one list per element, not
// one per node: documents run to megabytes), its text carrying `format`.
function inline(node: Node, depth: number, out: NodeJson[], format = 0): void {
  // Each read of the node is a call into the browser; its type is read once.
  const type = node.nodeType;
  if (type === TEXT_NODE) {
    const text = node.nodeValue ?? "";
    pushText(out, text.includes("\u00a0") ? text.replace(/\u00a0/g, " ") : text, format);
    return;
  }
  if (type !== ELEMENT_NODE) return;
  const el = node as Element;
  if (depth > MAX_DEPTH) {
    pushText(out, textOf(el), format);
    return;
  }
  const name = nameOf(el);
  if (HIDDEN.has(name)) return;
  if (name === "br") {
    out.push({ type: "linebreak", version: 1 });
    return;
  }
  const inlineBlock = BY_INLINE_TAG.get(name);
  if (inlineBlock) {
    out.push(inlineBlock(el));
    return;
  }
  if (name === "a") {
    const href = (el.getAttribute("href") ?? "").trim();
    // Without a safe target the link is only its text, marked as the text around it.
    if (href === "" || !(PLAIN_WEB_LINK.test(href) || isSafeLinkUrl(href))) {
      inlineChildren(el, depth + 1, out, format);
      return;
    }
    // A link's text takes no format from the marks around the link; a picture inside it follows it.
    const children = inlineChildren(el, depth + 1, []);
    const text = children.filter((c) => c.type !== "image-block");
    out.push(linkJson(href, el.getAttribute("target"), el.getAttribute("rel"), text.length > 0 ? text : [textJson(textOf(el))]));
    for (const c of children) if (c.type === "image-block") out.push(c);
    return;
  }
  inlineChildren(el, depth + 1, out, formatWithin(name, format));
}

function inlineChildren(el: Element, depth: number, out: NodeJson[] = [], format = 0): NodeJson[] {
  // Text alone (most headings, items and marked words) is read in one step.
  if (el.firstElementChild === null) {
    const text = el.textContent ?? "";
    if (text !== "") pushText(out, text.includes("\u00a0") ? text.replace(/\u00a0/g, " ") : text, format);
    return out;
  }
  for (let child = el.firstChild; child; child = child.nextSibling) inline(child, depth, out, format);
  return out;
}

function inlineContent(el: Element, depth: number): NodeJson[] {
  return inlineChildren(el, depth);
}

function listJson(el: Element, depth: number): NodeJson {
  const ordered = nameOf(el) === "ol";
  const items: NodeJson[] = [];
  let value = 1;
  for (let li = el.firstChild; li; li = li.nextSibling) {
    if (li.nodeType !== ELEMENT_NODE || nameOf(li as Element) !== "li") {
      // Text standing in a list outside any item is kept as an item of its own.
      const stray: NodeJson[] = [];
      if (li.nodeType === TEXT_NODE ? NOT_BLANK.test(li.nodeValue ?? "") : li.nodeType === ELEMENT_NODE) inline(li, depth + 1, stray);
      const text = trimEdges(stray);
      if (text.some((n) => n.type !== "text" || n.text !== "")) items.push(listItemJson(value++, text));
      continue;
    }
    if ((li as Element).firstElementChild === null) {
      items.push(listItemJson(value++, inlineChildren(li as Element, depth + 1)));
      continue;
    }
    // Nested lists keep their place as the format's extra item holding the list.
    const content: NodeJson[] = [];
    const nested: NodeJson[] = [];
    for (let child = li.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === ELEMENT_NODE && (nameOf(child as Element) === "ul" || nameOf(child as Element) === "ol")) {
        nested.push(depth > MAX_DEPTH ? paragraphJson([textJson(textOf(child))]) : listJson(child as Element, depth + 1));
      } else inline(child, depth + 1, content);
    }
    if (content.length > 0 || nested.length === 0) {
      items.push(listItemJson(value, content));
      value++;
    }
    for (const list of nested) {
      if (list.type === "list") items.push(listItemJson(value, [list]));
      else items.push(listItemJson(value++, list.children as NodeJson[]));
    }
  }
  return elementJson("list", { listType: ordered ? "number" : "bullet", start: 1, tag: ordered ? "ol" : "ul" }, items);
}

function block(node: Node, depth: number, type = node.nodeType): NodeJson[] {
  if (type === TEXT_NODE) {
    const text = (node.nodeValue ?? "").trim();
    return text === "" ? [] : [paragraphJson([textJson(text)])];
  }
  if (type !== ELEMENT_NODE) return [];
  const el = node as Element;
  if (depth > MAX_DEPTH) {
    const text = textOf(el).trim();
    return text === "" ? [] : [paragraphJson([textJson(text)])];
  }
  if (HIDDEN.has(nameOf(el))) return [];
  // Most elements carry no attribute at all; asking for one costs more than asking whether there are any.
  const dataType = el.hasAttributes() ? el.getAttribute("data-type") : null;
  if (dataType !== null) {
    const typed = BY_DATA_TYPE.get(dataType);
    if (typed) return [typed(el)];
  }
  const name = nameOf(el);
  if (name.length === 2 && name[0] === "h" && name[1] >= "1" && name[1] <= "6") return [headingJson(name, inlineContent(el, depth + 1))];
  const tagged = BY_TAG.get(name);
  if (tagged) return [tagged(el)];
  switch (name) {
    case "p": {
      // "<p><br></p>" is how HTML writes an empty line.
      const content = inlineContent(el, depth + 1);
      return [paragraphJson(content.length === 1 && content[0].type === "linebreak" ? [] : content)];
    }
    case "blockquote":
      return [elementJson("quote", {}, blockChildren(el, depth + 1))];
    case "ul":
    case "ol":
      return [listJson(el, depth)];
    case "table":
      return [tableJson(el, depth)];
    default:
      return blockChildren(el, depth + 1);
  }
}

function isInline(node: Node, type = node.nodeType): boolean {
  if (type === TEXT_NODE) return true;
  if (type !== ELEMENT_NODE) return type === 8;
  const el = node as Element;
  return INLINE.has(nameOf(el)) && !el.hasAttribute("data-type") && el.querySelector(BLOCK_INSIDE) === null;
}

// White space at the edges of a paragraph made of loose text is the
// markup's layout, not the document's.
function trimEdges(nodes: NodeJson[]): NodeJson[] {
  let start = 0;
  let end = nodes.length;
  while (start < end && nodes[start].type === "text") {
    const text = (nodes[start].text as string).replace(/^\s+/, "");
    if (text !== "") {
      nodes[start] = { ...nodes[start], text };
      break;
    }
    start++;
  }
  while (end > start && nodes[end - 1].type === "text") {
    const text = (nodes[end - 1].text as string).replace(/\s+$/, "");
    if (text !== "") {
      nodes[end - 1] = { ...nodes[end - 1], text };
      break;
    }
    end--;
  }
  return start === 0 && end === nodes.length ? nodes : nodes.slice(start, end);
}

/**
 * Sibling nodes as blocks: text and inline markup between blocks make one
 * paragraph together (a sentence with an emphasised word stays whole, its
 * marks kept); every other node goes by the block rules.
 */
function flowNodes(first: Node | null, until: Node | null, depth: number, out: NodeJson[] = []): NodeJson[] {
  let run: NodeJson[] | null = null;
  const flush = () => {
    if (!run) return;
    const content = trimEdges(run);
    run = null;
    if (content.some((n) => n.type !== "linebreak")) out.push(paragraphJson(content));
  };
  for (let child = first; child && child !== until; child = child.nextSibling) {
    const type = child.nodeType;
    if (type === TEXT_NODE && run === null && !NOT_BLANK.test(child.nodeValue ?? "")) continue;
    if (isInline(child, type)) {
      run ??= [];
      inline(child, depth, run);
      continue;
    }
    flush();
    for (const n of block(child, depth, type)) out.push(n);
  }
  flush();
  return out;
}

function blockChildren(el: Element, depth: number): NodeJson[] {
  return flowNodes(el.firstChild, null, depth);
}

// Most tables are a handful of rows; past this the rest is kept as text.
export const MAX_TABLE_CELLS = 20_000;

/**
 * A table kept as a table: a legacy block holding the table rebuilt from its
 * cells' text and marks (no attribute of the source survives but the spans),
 * so it shows and exports as a table, and its cells' text for a later
 * conversion.
 */
function tableJson(table: Element, depth: number): NodeJson {
  const rows: string[][] = [];
  let html = "<table><tbody>";
  let cells = 0;
  for (const tr of Array.from(table.querySelectorAll("tr"))) {
    if (tr.closest("table") !== table) continue;
    const texts: string[] = [];
    html += "<tr>";
    for (const cell of Array.from(tr.children)) {
      const tag = nameOf(cell);
      if (tag !== "td" && tag !== "th") continue;
      cells++;
      const content = cells > MAX_TABLE_CELLS ? [textJson(textOf(cell))] : cellContent(cell, depth + 1);
      texts.push(plainOf(content).trim());
      let spans = "";
      for (const attr of ["colspan", "rowspan"]) {
        const n = Number(cell.getAttribute(attr));
        if (Number.isInteger(n) && n > 1 && n <= 1000) spans += ` ${attr}="${n}"`;
      }
      html += `<${tag}${spans}>${inlineNodesHtml(content)}</${tag}>`;
    }
    html += "</tr>";
    rows.push(texts);
  }
  html += "</tbody></table>";
  return legacyJson({ kind: "spreadsheet", data: { rows }, originalHtml: html });
}

// The text of inline nodes, a line break as a line feed.
function plainOf(nodes: readonly NodeJson[]): string {
  let out = "";
  for (const n of nodes) {
    if (n.type === "linebreak") out += "\n";
    else if (typeof n.text === "string") out += n.text;
    else if (Array.isArray(n.children)) out += plainOf(n.children as NodeJson[]);
  }
  return out;
}

// A cell's content as one run of inline nodes: its blocks one after the other, each on its own line.
function cellContent(cell: Element, depth: number): NodeJson[] {
  const out: NodeJson[] = [];
  const lines = (blocks: NodeJson[]) => {
    for (const b of blocks) {
      if (out.length > 0 && out[out.length - 1].type !== "linebreak") out.push({ type: "linebreak", version: 1 });
      if (b.type === "paragraph" || b.type === "heading") out.push(...(b.children as NodeJson[]));
      else if (b.type === "list") for (const item of b.children as NodeJson[]) lines([paragraphJson(listText(item))]);
      else if (b.type === "quote") lines(b.children as NodeJson[]);
      else if (b.type === "legacy-block") {
        const rows = ((b.fields as JsonObject).data as { rows: string[][] }).rows;
        for (const r of rows) lines([paragraphJson([textJson(r.join(" "))])]);
      } else if (isObject(b.payload) && typeof b.payload.code === "string") out.push(textJson(b.payload.code));
    }
  };
  lines(flowNodes(cell.firstChild, null, depth));
  while (out.length > 0 && out[out.length - 1].type === "linebreak") out.pop();
  return out;
}

// The inline content of a list item, nested lists flattened into it.
function listText(item: NodeJson): NodeJson[] {
  const out: NodeJson[] = [];
  for (const c of item.children as NodeJson[]) {
    if (c.type === "list") for (const inner of c.children as NodeJson[]) out.push(textJson(" "), ...listText(inner));
    else out.push(c);
  }
  return out;
}

function isPageBreak(node: Node): boolean {
  return node.nodeType === ELEMENT_NODE && nameOf(node as Element) === "hr" && (node as Element).hasAttribute("data-lumra-page-break");
}

/** The nodes of an HTML text, without pages (used for pasting). */
export function htmlToNodes(html: string): NodeJson[][] {
  const body = parseBody(html);
  // Most markup has no page break: its blocks are read in one walk, without
  // a first one over the body looking for breaks.
  if (body.querySelector(":scope > hr[data-lumra-page-break]") === null) {
    const nodes = flowNodes(body.firstChild, null, 0);
    return nodes.length > 0 ? [nodes] : [];
  }
  const groups: NodeJson[][] = [[]];
  let from: Node | null = body.firstChild;
  for (let child = body.firstChild; ; child = child.nextSibling) {
    if (child !== null && !isPageBreak(child)) continue;
    flowNodes(from, child, 0, groups[groups.length - 1]);
    if (child === null) break;
    if (groups[groups.length - 1].length > 0) groups.push([]);
    from = child.nextSibling;
  }
  return groups.filter((g) => g.length > 0);
}

function parseBody(html: string): Element {
  if (typeof DOMParser === "undefined") throw new NoParser();
  try {
    return parseInertHtml(html).body;
  } catch {
    const doc = new DOMParser().parseFromString("", "text/html");
    const box = doc.createElement("div");
    box.textContent = html;
    return box;
  }
}

class NoParser extends Error {}

export function htmlToEditorJson(html: string): string {
  let groups: NodeJson[][];
  try {
    groups = htmlToNodes(typeof html === "string" ? html : "");
  } catch (err) {
    if (!(err instanceof NoParser)) throw err;
    return JSON.stringify(rootJson([paragraphJson([textJson(String(html).replace(/<[^>]*>/g, " "))])]));
  }
  if (groups.length === 0) return JSON.stringify(rootJson([paragraphJson([])]));
  return rootJsonText(groups.length === 1 ? groups[0] : groups.map((group, i) => pageJson(group, i > 0)));
}

