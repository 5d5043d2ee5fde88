// A document's HTML read into export blocks. The HTML is parsed inert: no
// script runs and nothing loads, and only text, safe links and picture
// sources are carried over; attributes such as event handlers never are.
import type { ExportForm } from "../blocks/kind";
import { exportFormsAt } from "../blocks/lookup";
import { BLOCK_KINDS } from "../blocks/registry";
import { parseInertHtml } from "../format/inertHtml";
import {
  isContainer,
  PAGE_SIZE_NAMES,
  type ExportBlock,
  type ExportListItem,
  type ExportTableCell,
  type PageMargins,
  type PageSizeName,
} from "../exportModel/model";
import { NEVER_TEXT, plainText, readRuns } from "../exportModel/readRuns";
import { pxValue, styleDeclarations } from "../exportModel/styleText";

/** Block nesting read as structure; deeper content is kept as plain text. */
export const MAX_BLOCK_DEPTH = 32;

export function parseExportHtml(html: string): ExportBlock[] {
  return readFlow(parseInertHtml(html).body.childNodes, 0);
}

// Inline markup: its text belongs to the paragraph around it.
const INLINE = new Set([
  "A", "ABBR", "B", "BDI", "BDO", "BIG", "BR", "CITE", "CODE", "DATA", "DEL", "DFN", "EM", "FONT", "I", "INS", "KBD", "LABEL",
  "MARK", "Q", "S", "SAMP", "SMALL", "SPAN", "STRIKE", "STRONG", "SUB", "SUP", "TIME", "TT", "U", "VAR", "WBR",
]);
const BLOCK_INSIDE = "address,article,aside,blockquote,details,div,dl,figure,footer,h1,h2,h3,h4,h5,h6,header,hr,img,li,main,nav,ol,p,pre,section,table,ul";

// Attributes that make an element a block kind's even when its tag is inline.
const BLOCK_ATTRIBUTES = BLOCK_KINDS.flatMap((k) => k.blockAttributes ?? []);

const PARAGRAPH_FORMS = exportFormsAt("paragraph");
const EARLY_FORMS = exportFormsAt("early");
const LATE_FORMS = exportFormsAt("late");

/** The first of the forms that takes the element, read. */
function readForm(forms: readonly ExportForm[], el: Element, tag: string): ExportBlock | null {
  for (const form of forms) {
    const block = form.read(el, tag);
    if (block) return block;
  }
  return null;
}

function isInline(node: ChildNode): boolean {
  if (node.nodeType !== 1) return true;
  const el = node as Element;
  return (
    INLINE.has(el.tagName.toUpperCase()) &&
    dataType(el) === null &&
    !BLOCK_ATTRIBUTES.some((a) => el.hasAttribute(a)) &&
    el.querySelector(BLOCK_INSIDE) === null
  );
}

/**
 * Sibling nodes read as blocks. Text and inline markup standing between
 * blocks make one paragraph together, so a sentence with an emphasised word
 * stays one paragraph with its marks.
 */
function readFlow(nodes: NodeListOf<ChildNode> | ChildNode[], depth: number): ExportBlock[] {
  const out: ExportBlock[] = [];
  let inline: ChildNode[] = [];
  const flush = () => {
    if (inline.length === 0) return;
    const runs = readRuns(inline);
    if (runs.some((r) => r.text.trim() !== "")) out.push({ type: "paragraph", runs });
    inline = [];
  };
  for (const node of Array.from(nodes)) {
    if (node.nodeType !== 1 && node.nodeType !== 3) continue;
    if (isInline(node)) {
      inline.push(node);
      continue;
    }
    flush();
    const block = readBlock(node, depth);
    if (block) out.push(block);
  }
  flush();
  return out;
}

function dataType(el: Element): string | null {
  return el.getAttribute("data-type");
}

function textParagraph(text: string): ExportBlock {
  return { type: "paragraph", runs: [{ text }] };
}

// One block stands for itself; several for a container holding them.
function oneBlock(children: ExportBlock[]): ExportBlock | null {
  if (children.length === 0) return null;
  if (children.length === 1) return children[0];
  return { type: "paragraph", runs: [], children };
}

function readBlock(node: ChildNode, depth: number): ExportBlock | null {
  if (node.nodeType === 3) {
    const text = node.nodeValue ?? "";
    return text.trim() === "" ? null : textParagraph(text);
  }
  if (node.nodeType !== 1) return null;
  const el = node as Element;
  const tag = el.tagName.toLowerCase();
  if (NEVER_TEXT.has(tag.toUpperCase())) return null;
  if (depth >= MAX_BLOCK_DEPTH) {
    // Too deep to be a real document's structure: keep the words, drop the shape.
    const text = plainText(el).trim();
    return text === "" ? null : textParagraph(text);
  }
  const inner = depth + 1;

  if (tag === "h1" || tag === "h2" || tag === "h3") {
    return { type: "heading", level: Number(tag[1]) as 1 | 2 | 3, runs: readRuns(el) };
  }
  if (tag === "p") return readParagraph(el, inner);
  if (tag === "ul" || tag === "ol") {
    const children: ExportListItem[] = [];
    for (const li of Array.from(el.children)) {
      if (li.tagName.toLowerCase() !== "li") continue;
      children.push(readListItem(li, inner));
    }
    return tag === "ul" ? { type: "bulletList", children } : { type: "orderedList", ordered: true, children };
  }
  if (tag === "blockquote") return { type: "blockquote", children: readFlow(el.childNodes, inner) };
  const early = readForm(EARLY_FORMS, el, tag);
  if (early) return early;
  if (dataType(el) === "column") return readColumns(el, inner);
  if (tag === "table") return readTable(el);
  const late = readForm(LATE_FORMS, el, tag);
  if (late) return late;
  if (tag === "section" && dataType(el) === "page") return readPage(el, inner);
  // Containers, and any other element holding blocks (a link around a
  // picture, a figure with its caption), keep each block they hold.
  if (tag === "div" || tag === "section" || tag === "article" || tag === "main" || el.querySelector(BLOCK_INSIDE) !== null) {
    return oneBlock(readFlow(el.childNodes, inner));
  }
  const runs = readRuns(el);
  return runs.some((r) => r.text.trim() !== "") ? { type: "paragraph", runs } : null;
}

/**
 * A list item: its first paragraph's runs are the item's text; what follows
 * (nested lists, further paragraphs, code, tables, pictures) its children.
 */
function readListItem(li: Element, depth: number): ExportListItem {
  const flow = readFlow(li.childNodes, depth);
  const first = flow[0];
  if (first && first.type === "paragraph" && !isContainer(first)) return { runs: first.runs, children: flow.slice(1) };
  return { runs: [], children: flow };
}

function readParagraph(el: Element, depth: number): ExportBlock | null {
  const marked = readForm(PARAGRAPH_FORMS, el, "p");
  if (marked) return marked;
  // A picture standing in the text is kept as a picture, between its text.
  if (el.querySelector("img, table") !== null) return oneBlock(readFlow(el.childNodes, depth)) ?? { type: "paragraph", runs: [] };
  return { type: "paragraph", runs: readRuns(el) };
}

function readColumns(el: Element, depth: number): ExportBlock {
  const repeat = /repeat\(\s*(\d+)\s*,/i.exec(el.getAttribute("style") ?? "");
  const cells = Array.from(el.children);
  const columnsCount = repeat ? Number(repeat[1]) : cells.length > 0 ? cells.length : 2;
  return {
    type: "column",
    columnsCount,
    children: cells.map((cell) => ({ type: "paragraph", runs: [], children: readFlow(cell.childNodes, depth) })),
  };
}

function readTable(el: Element): ExportBlock {
  // Rows of a table inside a cell are that cell's text, not rows of this table.
  const own = Array.from(el.querySelectorAll("tr")).filter((tr) => tr.closest("table") === el);
  const rows: ExportTableCell[][] = own.map((tr) =>
    Array.from(tr.children)
      .filter((c) => c.tagName === "TH" || c.tagName === "TD")
      .map((c) => ({ type: c.tagName === "TH" ? "tableHeader" : "tableCell", runs: readRuns(c, { flat: true }) })),
  );
  return { type: "table", rows };
}

function readPage(el: Element, depth: number): ExportBlock {
  const size = el.getAttribute("data-page-size") ?? "";
  const padding = (styleDeclarations(el.getAttribute("style")).get("padding") ?? "").split(/\s+/).map(pxValue);
  const pageMargins: PageMargins | null =
    padding.length === 4 && padding.every((v) => v !== null)
      ? { top: padding[0]!, right: padding[1]!, bottom: padding[2]!, left: padding[3]! }
      : null;
  return {
    type: "page",
    orientation: el.getAttribute("data-page-orientation") === "landscape" ? "landscape" : "portrait",
    pageSize: (PAGE_SIZE_NAMES as readonly string[]).includes(size) ? (size as PageSizeName) : "letter",
    pageMargins,
    children: readFlow(el.childNodes, depth),
  };
}
