// A page of the document: an element holding blocks, drawn at its paper
// size with its margins. The header and footer lines sit outside the
// children the editor manages, so typing never lands in them.
import {
  $createParagraphNode,
  ElementNode,
  type ElementDOMSlot,
  type LexicalNode,
  type NodeKey,
  type SerializedElementNode,
} from "lexical";

import type { StoredElement } from "./stored";
import { overlayPage, pageDimensions, readPage, type PageSettings } from "../format/page";

export interface SerializedPageNode extends SerializedElementNode {
  page: PageSettings;
  /** Set on a page that a page break starts (written only when set). */
  breakBefore?: true;
}

// The page's header and footer lines: its first and last elements, as
// drawn (its blocks go between them); looked up only when not there.
function linesOf(dom: HTMLElement): { header: HTMLElement | null; footer: HTMLElement | null } {
  const first = dom.firstElementChild as HTMLElement | null;
  const last = dom.lastElementChild as HTMLElement | null;
  return {
    header: first?.classList.contains("editor-page-header") ? first : dom.querySelector<HTMLElement>(":scope > .editor-page-header"),
    footer: last?.classList.contains("editor-page-footer") ? last : dom.querySelector<HTMLElement>(":scope > .editor-page-footer"),
  };
}

function drawPage(dom: HTMLElement, page: PageSettings): void {
  const { width, height } = pageDimensions(page);
  const m = page.margins;
  dom.style.width = `${width}px`;
  dom.style.minHeight = `${height}px`;
  dom.style.padding = `${m.top}px ${m.right}px ${m.bottom}px ${m.left}px`;
  dom.style.background = page.background ?? "transparent";
  const { header, footer } = linesOf(dom);
  for (const [line, text] of [
    [header, page.headerText],
    [footer, page.footerText],
  ] as const) {
    if (!line) continue;
    line.textContent = text ?? "";
    line.hidden = !text;
    line.style.left = `${m.left}px`;
    line.style.right = `${m.right}px`;
  }
}

export class PageNode extends ElementNode {
  __page: PageSettings;
  // A page that a break starts (the user's, or a marker in imported HTML)
  // holds its first block; a page the reflow made for overflow does not.
  __breakBefore: boolean;

  constructor(page: PageSettings = readPage(null), key?: NodeKey, breakBefore = false) {
    super(key);
    this.__page = page;
    this.__breakBefore = breakBefore;
  }

  static getType(): string {
    return "page";
  }

  static clone(node: PageNode): PageNode {
    return new PageNode(node.__page, node.__key, node.__breakBefore);
  }

  static importJSON(json: StoredElement): PageNode {
    const stored = json as { page?: unknown; breakBefore?: unknown };
    return new PageNode(readPage(stored.page), undefined, stored.breakBefore === true).updateFromJSON(json);
  }

  exportJSON(): SerializedPageNode {
    const json: SerializedPageNode = { ...super.exportJSON(), type: "page", version: 1, page: this.getPage() };
    if (this.getLatest().__breakBefore) json.breakBefore = true;
    return json;
  }

  getPage(): PageSettings {
    return this.getLatest().__page;
  }

  /** Whether a page break starts this page: its blocks are never flowed back onto the page before. */
  hasBreakBefore(): boolean {
    return this.getLatest().__breakBefore;
  }

  setBreakBefore(breakBefore: boolean): this {
    const self = this.getWritable();
    self.__breakBefore = breakBefore;
    return self;
  }

  setPage(partial: Partial<PageSettings>): this {
    const self = this.getWritable();
    self.__page = overlayPage(self.__page, partial);
    return self;
  }

  createDOM(): HTMLElement {
    const dom = document.createElement("div");
    dom.className = "editor-page";
    dom.setAttribute("data-page", "");
    const header = document.createElement("div");
    header.className = "editor-page-header";
    header.contentEditable = "false";
    const footer = document.createElement("div");
    footer.className = "editor-page-footer";
    footer.contentEditable = "false";
    dom.append(header, footer);
    drawPage(dom, this.__page);
    return dom;
  }

  updateDOM(prev: PageNode, dom: HTMLElement): boolean {
    if (prev.__page !== this.__page) drawPage(dom, this.__page);
    return false;
  }

  getDOMSlot(element: HTMLElement): ElementDOMSlot<HTMLElement> {
    const { header, footer } = linesOf(element);
    return super.getDOMSlot(element).withAfter(header ?? undefined).withBefore(footer ?? undefined);
  }

  canBeEmpty(): boolean {
    return false;
  }

  canIndent(): boolean {
    return false;
  }

  // Its children are the document's blocks: pasting or inserting at a caret
  // treats the paragraphs in a page as the root's would be treated.
  isShadowRoot(): boolean {
    return true;
  }

  insertNewAfter(): LexicalNode {
    const paragraph = $createParagraphNode();
    this.insertAfter(paragraph);
    return paragraph;
  }
}

export function $createPageNode(partial: Partial<PageSettings> = {}, { breakBefore = false }: { breakBefore?: boolean } = {}): PageNode {
  return new PageNode(overlayPage(readPage(null), partial), undefined, breakBefore);
}

export function $isPageNode(node: LexicalNode | null | undefined): node is PageNode {
  return node instanceof PageNode;
}
