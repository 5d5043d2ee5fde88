// A document's HTML read into export blocks. The HTML is parsed inert: no
// script runs and nothing loads, and only text, safe links and picture
// sources are carried over; attributes such as event handlers never are.
import { isKeptImageSrc } from "../format/links";
import {
  PAGE_SIZE_NAMES,
  type ExportBlock,
  type ExportListItem,
  type ExportTableCell,
  type ExportTocEntry,
  type PageMargins,
  type PageSizeName,
} from "./model";
import { NEVER_TEXT, plainText, readRuns } from "./readRuns";
import { pxValue, styleDeclarations } from "./styleText";

/** Block nesting read as structure; deeper content is kept as plain text. */
export const MAX_BLOCK_DEPTH = 32;

const TODO_MARKS = new Set(["☐", "☑", "✓", "✔"]);

export function parseExportHtml(html: string): ExportBlock[] {
  const doc = new DOMParser().parseFromString(html, "text/html");
  return readBlocks(doc.body.childNodes, 0);
}

function readBlocks(nodes: NodeListOf<ChildNode> | ChildNode[], depth: number): ExportBlock[] {
  const out: ExportBlock[] = [];
  for (const node of Array.from(nodes)) {
    const block = readBlock(node, depth);
    if (block) out.push(block);
  }
  return out;
}

function dataType(el: Element): string | null {
  return el.getAttribute("data-type");
}

function textParagraph(text: string): ExportBlock {
  return { type: "paragraph", runs: [{ text }] };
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
  if (tag === "p") return readParagraph(el);
  if (tag === "ul" || tag === "ol") {
    const children: ExportListItem[] = [];
    for (const li of Array.from(el.children)) {
      if (li.tagName.toLowerCase() !== "li") continue;
      children.push({ runs: readRuns(li), children: readBlocks(li.childNodes, inner) });
    }
    return tag === "ul" ? { type: "bulletList", children } : { type: "orderedList", ordered: true, children };
  }
  if (tag === "blockquote") return { type: "blockquote", children: readBlocks(el.childNodes, inner) };
  if (tag === "pre") {
    const code = el.querySelector("code");
    return { type: "codeBlock", code: plainText(code ?? el) };
  }
  if (tag === "figure" && dataType(el) === "code-block") return readCodeFigure(el);
  if (tag === "figure" && dataType(el) === "image-block") {
    return { type: "image", src: keptSrc(el.querySelector("img")?.getAttribute("src")) };
  }
  if (dataType(el) === "callout") return readCallout(el);
  if (tag === "details") return readToggle(el);
  if (tag === "nav" && dataType(el) === "toc") return readToc(el);
  if (dataType(el) === "column") return readColumns(el, inner);
  if (tag === "hr") return { type: "horizontalRule" };
  if (tag === "table") return readTable(el);
  if (el.hasAttribute("data-chart-config") || el.classList.contains("chart-block")) {
    return { type: "chartBlock", config: el.getAttribute("data-chart-config") ?? "" };
  }
  if (el.hasAttribute("data-diagram-code") || el.classList.contains("diagram-block")) {
    return { type: "diagramBlock", diagramCode: el.getAttribute("data-diagram-code") ?? "" };
  }
  if (tag === "img") return { type: "image", src: keptSrc(el.getAttribute("src")) };
  if (tag === "section" && dataType(el) === "page") return readPage(el, inner);
  if (tag === "div" || tag === "section" || tag === "article" || tag === "main") {
    const children = readBlocks(el.childNodes, inner);
    if (children.length === 0) return null;
    if (children.length === 1) return children[0];
    return { type: "paragraph", runs: [], children };
  }
  const runs = readRuns(el);
  return runs.some((r) => r.text.trim() !== "") ? { type: "paragraph", runs } : null;
}

// Script and file addresses never reach a writer, which would fetch them.
function keptSrc(src: string | null | undefined): string {
  return src && isKeptImageSrc(src) ? src : "";
}

function readParagraph(el: Element): ExportBlock {
  const mark = Array.from(el.querySelectorAll("span[aria-hidden]")).find(
    (s) => s.getAttribute("aria-hidden") !== "false" && TODO_MARKS.has(plainText(s).trim()),
  );
  if (mark) {
    const markText = plainText(mark);
    const whole = plainText(el);
    const at = whole.indexOf(markText);
    const text = (at < 0 ? whole : whole.slice(0, at) + whole.slice(at + markText.length)).trim();
    return { type: "todo", checked: markText.trim() !== "☐", runs: [{ text }] };
  }
  return { type: "paragraph", runs: readRuns(el) };
}

function readCodeFigure(el: Element): ExportBlock {
  const code = el.querySelector("code");
  const language = code
    ? Array.from(code.classList)
        .find((c) => c.startsWith("language-"))
        ?.slice("language-".length)
    : undefined;
  const caption = el.querySelector("figcaption");
  return {
    type: "codeBlock",
    code: code ? plainText(code) : "",
    ...(language !== undefined ? { language } : {}),
    ...(caption ? { caption: plainText(caption) } : {}),
  };
}

function readCallout(el: Element): ExportBlock {
  const style = styleDeclarations(el.getAttribute("style"));
  const border = /^\s*-?\d+(?:\.\d+)?px\s+\S+\s+(.+)$/i.exec(style.get("border-left") ?? "");
  const icon = el.querySelector("span");
  const body = el.querySelector("div");
  return {
    type: "callout",
    variant: el.getAttribute("data-variant") ?? "",
    accent: border ? border[1].trim() : "",
    background: style.get("background") ?? "",
    icon: icon ? plainText(icon).trim() : "",
    runs: [{ text: plainText(body ?? el).trim() }],
  };
}

function readToggle(el: Element): ExportBlock {
  const summary = el.querySelector("summary");
  const summaryText = summary ? plainText(summary) : "";
  const whole = plainText(el);
  const at = summaryText === "" ? -1 : whole.indexOf(summaryText);
  const body = at < 0 ? whole : whole.slice(0, at) + whole.slice(at + summaryText.length);
  return { type: "toggle", summary: summaryText.trim(), open: el.hasAttribute("open"), runs: [{ text: body.trim() }] };
}

function readToc(el: Element): ExportBlock {
  const entries: ExportTocEntry[] = Array.from(el.querySelectorAll("li")).map((li) => {
    const indent = pxValue(styleDeclarations(li.getAttribute("style")).get("margin-left")) ?? 0;
    return { text: plainText(li).trim(), level: indent >= 24 ? 3 : indent >= 12 ? 2 : 1 };
  });
  return { type: "toc", entries };
}

function readColumns(el: Element, depth: number): ExportBlock {
  const repeat = /repeat\(\s*(\d+)\s*,/i.exec(el.getAttribute("style") ?? "");
  const cells = Array.from(el.children);
  const columnsCount = repeat ? Number(repeat[1]) : cells.length > 0 ? cells.length : 2;
  return {
    type: "column",
    columnsCount,
    children: cells.map((cell) => ({ type: "paragraph", runs: [], children: readBlocks(cell.childNodes, depth) })),
  };
}

function readTable(el: Element): ExportBlock {
  const rows: ExportTableCell[][] = Array.from(el.querySelectorAll("tr")).map((tr) =>
    Array.from(tr.children)
      .filter((c) => c.tagName === "TH" || c.tagName === "TD")
      .map((c) => ({ type: c.tagName === "TH" ? "tableHeader" : "tableCell", runs: readRuns(c) })),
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
    children: readBlocks(el.childNodes, depth),
  };
}
