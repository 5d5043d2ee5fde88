// The PDF as a document definition of the PDF writer: plain data, built
// without the writer so it can be checked on its own.
import { blendOverWhite, docxColor, fontSizePt } from "./colors";
import { innerTitle } from "./fileName";
import { type ExportBlock, type ExportOptions, type ExportPageGroup, type ExportRun, isContainer, runsText } from "../exportModel/model";
import { containsBlockType } from "./pages";
import type { PictureMap } from "./pictures";

export type PdfNode = Record<string, unknown>;
export type PdfText = string | PdfNode[];

export const PDF_TOC_ID = "lumra-toc";

const PDF_PAGE_SIZE = { letter: "LETTER", a4: "A4", legal: "LEGAL", tabloid: "TABLOID", a3: "A3" } as const;

/** Pictures ready for the PDF: chart and diagram drawings and image data URLs, by block. */
export interface PdfPictures {
  drawn: PictureMap;
  images: Map<ExportBlock, string | null>;
}

/**
 * A colour the writer understands: hex or a plain name; rgb() becomes hex.
 * Anything else (a CSS variable, a function) is left out rather than
 * handed to the writer, which would reject the whole file.
 */
export function pdfColor(color: string | undefined): string | undefined {
  if (!color) return undefined;
  const c = color.trim();
  if (/^#([0-9a-f]{3}|[0-9a-f]{6})$/i.test(c)) return c;
  if (/^[a-z]+$/i.test(c)) return c.toLowerCase();
  const hex = /^rgba?\(/i.test(c) ? docxColor(c) : null;
  return hex ? `#${hex.toLowerCase()}` : undefined;
}

function hasFormatting(run: ExportRun): boolean {
  return Object.keys(run).some((k) => k !== "text");
}

function runPiece(run: ExportRun): PdfNode {
  const piece: PdfNode = { text: run.text };
  if (run.bold) piece.bold = true;
  if (run.italic) piece.italics = true;
  const decoration = [run.underline ? "underline" : null, run.strikethrough ? "lineThrough" : null].filter(Boolean);
  if (decoration.length === 1) piece.decoration = decoration[0];
  else if (decoration.length === 2) piece.decoration = decoration;
  if (run.code) {
    piece.font = "Courier";
    piece.background = "#f4f4f5";
  }
  const background = pdfColor(run.background);
  if (background) piece.background = background;
  const color = pdfColor(run.color);
  if (color) piece.color = color;
  let size = fontSizePt(run.fontSize) ?? (run.code ? 9 : null);
  if (size !== null && (run.subscript || run.superscript)) size = Math.round(size * 0.7 * 10) / 10;
  if (size !== null) piece.fontSize = size;
  return piece;
}

export function pdfRuns(runs: readonly ExportRun[]): PdfText {
  if (runs.length === 0) return "";
  if (runs.length === 1 && !hasFormatting(runs[0])) return runs[0].text;
  return runs.map(runPiece);
}

interface Context {
  hasToc: boolean;
  pictures: PdfPictures;
}

const placeholder = (text: string): PdfNode => ({ text, italics: true, color: "#999" });

function blockContent(block: ExportBlock, ctx: Context, topLevel: boolean): PdfNode[] {
  switch (block.type) {
    case "heading": {
      const node: PdfNode = { text: pdfRuns(block.runs), fontSize: [20, 16, 13][block.level - 1], bold: true, margin: [0, 12, 0, 6] };
      if (ctx.hasToc && topLevel) {
        node.tocItem = PDF_TOC_ID;
        node.tocMargin = [0, 2, 0, block.level * 10];
      }
      return [node];
    }
    case "paragraph":
      if (isContainer(block)) return blocksContent(block.children, ctx, false);
      if (runsText(block.runs).trim() === "") return [{ text: " ", margin: [0, 0, 0, 4] }];
      return [{ text: pdfRuns(block.runs), margin: [0, 0, 0, 6] }];
    case "bulletList":
    case "orderedList": {
      const list = listContent(block, ctx, 0);
      return list ? [{ ...list, margin: [0, 4, 0, 8] }] : [];
    }
    case "blockquote": {
      const inner = blocksContent(block.children, ctx, false);
      if (inner.length === 0) {
        return [quoteTable([{ text: " ", italics: true, color: "#555" }])];
      }
      return [quoteTable(inner)];
    }
    case "codeBlock":
      return [
        { text: block.code, font: "Courier", fontSize: 9, background: "#f4f4f5", color: "#1e1e1e", preserveLeadingSpaces: true, margin: [0, 6, 0, 8] },
      ];
    case "horizontalRule":
      return [{ canvas: [{ type: "line", x1: 0, y1: 0, x2: 468, y2: 0, lineWidth: 0.5, lineColor: "#ccc" }], margin: [0, 10, 0, 10] }];
    case "table":
      return tableContent(block);
    case "chartBlock":
    case "diagramBlock": {
      const url = ctx.pictures.drawn.get(block) ?? null;
      if (url) return [{ image: url, width: 400, margin: [0, 8, 0, 8] }];
      return [placeholder(block.type === "chartBlock" ? "[Chart]" : "[Diagram]")];
    }
    case "image": {
      const caption: PdfNode[] = block.caption ? [{ text: block.caption, italics: true, fontSize: 9, color: "#555", margin: [0, 0, 0, 8] }] : [];
      if (block.src === "") return caption;
      const url = ctx.pictures.images.get(block) ?? null;
      // The writer gives up on the whole file for a picture it cannot read.
      return [url ? { image: url, width: 400, margin: [0, 8, 0, caption.length > 0 ? 2 : 8] } : placeholder("[Image]"), ...caption];
    }
    case "callout": {
      const accent = pdfColor(block.accent) ?? "#3b82f6";
      const fill = pdfColor(blendOverWhite(block.background || "#f3f4f6")) ?? "#f3f4f6";
      const text: PdfNode[] = [];
      if (block.icon !== "") text.push({ text: `${block.icon}  `, bold: true, color: accent });
      text.push({ text: runsText(block.runs) });
      return [
        {
          table: { widths: [3, "*"], body: [[{ text: "", fillColor: accent }, { text, fillColor: fill, margin: [8, 6, 8, 6] }]] },
          layout: "noBorders",
          margin: [0, 6, 0, 8],
        },
      ];
    }
    case "toggle": {
      const out: PdfNode[] = [{ text: `▸ ${block.summary || "Toggle"}`, bold: true, fontSize: 11, margin: [0, 6, 0, 2] }];
      const body = runsText(block.runs);
      if (body.trim() !== "") out.push({ text: body, color: "#374151", margin: [14, 0, 0, 8] });
      return out;
    }
    case "toc":
      return [{ toc: { id: PDF_TOC_ID, title: { text: "Table of contents", bold: true, fontSize: 13, margin: [0, 12, 0, 8] } } }];
    case "column":
      return [
        {
          columns: block.children.map((col) => ({ width: "*", stack: isContainer(col) ? blocksContent(col.children, ctx, false) : blockContent(col, ctx, false) })),
          columnGap: 16,
          margin: [0, 4, 0, 8],
        },
      ];
    case "todo":
      return [{ text: [{ text: block.checked ? "[x] " : "[ ] ", bold: true }, { text: runsText(block.runs) }], margin: [0, 1, 0, 1] }];
    default:
      return [];
  }
}

const BULLETS = ["disc", "circle", "square"];
const NUMBERS = ["decimal", "lower-alpha", "lower-roman"];

/** A list with every item: nested lists one level in, an item's other blocks under its text. */
function listContent(block: Extract<ExportBlock, { type: "bulletList" | "orderedList" }>, ctx: Context, level: number): PdfNode | null {
  if (block.children.length === 0) return null;
  const items = block.children.map((item) => {
    const text: PdfNode = { text: item.runs.length === 0 ? " " : pdfRuns(item.runs) };
    if (item.children.length === 0) return text;
    const below = item.children.flatMap((child) => {
      if (child.type === "bulletList" || child.type === "orderedList") {
        const nested = listContent(child, ctx, level + 1);
        return nested ? [nested] : [];
      }
      return blockContent(child, ctx, false);
    });
    return { stack: [text, ...below] };
  });
  const ordered = block.type === "orderedList";
  return { [ordered ? "ol" : "ul"]: items, type: (ordered ? NUMBERS : BULLETS)[level % 3] };
}

function quoteTable(inner: PdfNode[]): PdfNode {
  return {
    table: { widths: [2, "*"], body: [[{ text: "", fillColor: "#ff7a1a" }, { stack: inner, margin: [8, 0, 0, 0] }]] },
    layout: "noBorders",
    margin: [0, 4, 0, 8],
  };
}

function tableContent(block: Extract<ExportBlock, { type: "table" }>): PdfNode[] {
  const rows = block.rows.filter((r) => r.length > 0);
  if (rows.length === 0) return [];
  const width = Math.max(...rows.map((r) => r.length));
  const body = rows.map((row) => {
    const cells: PdfNode[] = row.map((c) =>
      c.type === "tableHeader" ? { text: pdfRuns(c.runs), bold: true, fillColor: "#f0f0f0" } : { text: pdfRuns(c.runs) },
    );
    while (cells.length < width) cells.push({ text: "" });
    return cells;
  });
  const four = () => 4;
  return [
    {
      table: {
        // Only a real header row repeats on each page.
        headerRows: rows[0].some((c) => c.type === "tableHeader") ? 1 : 0,
        widths: Array(width).fill("*"),
        body,
      },
      layout: { paddingLeft: four, paddingRight: four, paddingTop: four, paddingBottom: four },
      margin: [0, 6, 0, 10],
    },
  ];
}

function blocksContent(blocks: readonly ExportBlock[], ctx: Context, topLevel: boolean): PdfNode[] {
  return blocks.flatMap((b) => blockContent(b, ctx, topLevel));
}

const footerStyle = { alignment: "center", fontSize: 9, color: "#888" };

export function pdfDefinition(title: string, groups: readonly ExportPageGroup[], options: ExportOptions, pictures: PdfPictures): PdfNode {
  const hasToc = groups.some((g) => containsBlockType(g.nodes, "toc"));
  const ctx: Context = { hasToc, pictures };
  const content: PdfNode[] = [{ text: pdfRuns([{ text: innerTitle(title), bold: true }]) }];
  let elements = 1;
  groups.forEach((group, i) => {
    // Each later page section starts a page of its own, even when it is empty.
    if (i > 0) content.push({ text: "", pageBreak: "before", pageOrientation: group.orientation });
    const nodes = blocksContent(group.nodes, ctx, true);
    elements += nodes.length;
    content.push(...nodes);
  });
  if (elements <= 1) content.splice(1, 0, { text: "(Empty document)", italics: true, color: "#999" });
  const first = groups[0];
  const m = first.margins;
  const definition: PdfNode = {
    info: { title: innerTitle(title) },
    pageSize: PDF_PAGE_SIZE[first.pageSize],
    pageOrientation: first.orientation,
    pageMargins: m ? [m.left * 0.75, m.top * 0.75, m.right * 0.75, m.bottom * 0.75] : [72, 72, 72, 72],
    defaultStyle: { fontSize: 11, lineHeight: 1.4 },
    content,
    footer: (currentPage: number, pageCount: number) => ({
      stack: [
        ...(options.footerText ? [{ text: options.footerText, ...footerStyle }] : []),
        { text: `${currentPage} / ${pageCount}`, ...footerStyle, margin: [4, 4, 0, 0] },
      ],
      margin: [0, 12, 0, 0],
    }),
  };
  if (options.headerText) definition.header = { text: options.headerText, ...footerStyle, margin: [0, 18, 0, 0] };
  return definition;
}
