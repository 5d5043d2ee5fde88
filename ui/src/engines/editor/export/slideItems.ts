// Export blocks as slide items, and items grouped into slides: short text
// runs together onto one slide, anything else gets a slide of its own.
import { type ExportBlock, type ExportRun, isContainer, runsText } from "../exportModel/model";
import type { PictureMap } from "./pictures";

export type SlideItem =
  | { kind: "heading"; level: number; text: string }
  | { kind: "paragraph"; text: string; runs?: ExportRun[] }
  | { kind: "list"; items: SlideListItem[]; ordered: boolean }
  | { kind: "table"; rows: string[][] }
  | { kind: "image"; src: string; caption?: string }
  | { kind: "code"; code: string }
  | { kind: "rule" };

/** One line of a list slide: an item's text at its depth, or a further paragraph of an item (no marker). */
export interface SlideListItem {
  text: string;
  level: number;
  ordered: boolean;
  marker: boolean;
}

// Every item of a list and of the lists nested in it, in reading order.
function listLines(block: Extract<ExportBlock, { type: "bulletList" | "orderedList" }>, level: number, out: SlideListItem[]): void {
  const ordered = block.type === "orderedList";
  for (const item of block.children) {
    const text = runsText(item.runs);
    if (text.trim() !== "") out.push({ text, level, ordered, marker: true });
    for (const child of item.children) {
      if (child.type === "bulletList" || child.type === "orderedList") listLines(child, level + 1, out);
      else {
        const words = blockText(child);
        if (words.trim() !== "") out.push({ text: words, level, ordered, marker: false });
      }
    }
  }
}

// The words of a block inside a list item, as one line.
function blockText(block: ExportBlock): string {
  switch (block.type) {
    case "heading":
    case "paragraph":
    case "todo":
    case "callout":
      return isContainer(block) ? block.children.map(blockText).join(" ") : runsText(block.runs);
    case "codeBlock":
      return block.code;
    case "table":
      return block.rows.map((r) => r.map((c) => runsText(c.runs)).join(" ")).join(" ");
    case "blockquote":
    case "column":
      return block.children.map(blockText).join(" ");
    default:
      return "";
  }
}

export const SLIDE_MAX_CHARS = 900;
export const SLIDE_MAX_LINES = 14;

export function slideItems(block: ExportBlock, drawn: PictureMap): SlideItem[] {
  switch (block.type) {
    case "heading":
      return [{ kind: "heading", level: block.level, text: runsText(block.runs) }];
    case "paragraph": {
      if (isContainer(block)) return block.children.flatMap((b) => slideItems(b, drawn));
      const text = runsText(block.runs);
      return text.trim() === "" ? [] : [{ kind: "paragraph", text, runs: block.runs }];
    }
    case "bulletList":
    case "orderedList": {
      const items: SlideListItem[] = [];
      listLines(block, 0, items);
      return items.length === 0 ? [] : [{ kind: "list", items, ordered: block.type === "orderedList" }];
    }
    case "blockquote":
    case "column":
      return block.children.flatMap((b) => slideItems(b, drawn));
    case "codeBlock":
      return block.code.trim() === "" ? [] : [{ kind: "code", code: block.code }];
    case "horizontalRule":
      return [{ kind: "rule" }];
    case "table":
      return block.rows.length === 0 ? [] : [{ kind: "table", rows: block.rows.map((r) => r.map((c) => runsText(c.runs))) }];
    case "chartBlock":
    case "diagramBlock": {
      const url = drawn.get(block) ?? null;
      return url ? [{ kind: "image", src: url }] : [];
    }
    case "image":
      if (block.src === "") return block.caption ? [{ kind: "paragraph", text: block.caption }] : [];
      return [{ kind: "image", src: block.src, ...(block.caption ? { caption: block.caption } : {}) }];
    case "callout": {
      const text = runsText(block.runs);
      return text.trim() === "" ? [] : [{ kind: "paragraph", text: block.icon === "" ? text : `${block.icon} ${text}` }];
    }
    case "toggle": {
      const body = runsText(block.runs);
      const out: SlideItem[] = [{ kind: "heading", level: 2, text: block.summary }];
      if (body.trim() !== "") out.push({ kind: "paragraph", text: body });
      return out;
    }
    case "toc":
      return block.entries.length === 0
        ? []
        : [{ kind: "list", items: block.entries.map((e) => ({ text: e.text, level: e.level - 1, ordered: false, marker: true })), ordered: false }];
    case "todo": {
      const text = runsText(block.runs);
      return [{ kind: "paragraph", text: `${block.checked ? "☑" : "☐"} ${text}` }];
    }
    default:
      return [];
  }
}

const isText = (item: SlideItem) => item.kind === "heading" || item.kind === "paragraph";
const itemChars = (item: SlideItem) => (item.kind === "heading" || item.kind === "paragraph" ? item.text.length : 0);
const itemLines = (item: SlideItem) => Math.max(1, Math.ceil(itemChars(item) / 80));

/** Items into slide groups, short text merged while it fits one slide. */
export function groupSlideItems(items: readonly SlideItem[]): SlideItem[][] {
  const groups: SlideItem[][] = [];
  for (const item of items) {
    const last = groups[groups.length - 1];
    if (last && isText(item) && last.every(isText)) {
      const merged = [...last, item];
      const chars = merged.reduce((n, i) => n + itemChars(i), 0);
      const lines = merged.reduce((n, i) => n + itemLines(i), 0);
      if (chars <= SLIDE_MAX_CHARS && lines <= SLIDE_MAX_LINES) {
        last.push(item);
        continue;
      }
    }
    groups.push([item]);
  }
  return groups;
}

/** Slide groups of a document: a page's children merge among themselves, other blocks stand alone. */
export function documentSlides(blocks: readonly ExportBlock[], drawn: PictureMap): SlideItem[][] {
  return blocks.flatMap((block) => {
    const items = block.type === "page" ? block.children.flatMap((b) => slideItems(b, drawn)) : slideItems(block, drawn);
    return groupSlideItems(items);
  });
}
