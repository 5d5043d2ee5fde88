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
}

function drawPage(dom: HTMLElement, page: PageSettings): void {
  const { width, height } = pageDimensions(page);
  const m = page.margins;
  dom.style.width = `${width}px`;
  dom.style.minHeight = `${height}px`;
  dom.style.padding = `${m.top}px ${m.right}px ${m.bottom}px ${m.left}px`;
  dom.style.background = page.background ?? "transparent";
  const header = dom.querySelector<HTMLElement>(":scope > .editor-page-header");
  const footer = dom.querySelector<HTMLElement>(":scope > .editor-page-footer");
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

  constructor(page: PageSettings = readPage(null), key?: NodeKey) {
    super(key);
    this.__page = page;
  }

  static getType(): string {
    return "page";
  }

  static clone(node: PageNode): PageNode {
    return new PageNode(node.__page, node.__key);
  }

  static importJSON(json: StoredElement): PageNode {
    return new PageNode(readPage((json as { page?: unknown }).page)).updateFromJSON(json);
  }

  exportJSON(): SerializedPageNode {
    return { ...super.exportJSON(), type: "page", version: 1, page: this.getPage() };
  }

  getPage(): PageSettings {
    return this.getLatest().__page;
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
    const header = element.querySelector<HTMLElement>(":scope > .editor-page-header");
    const footer = element.querySelector<HTMLElement>(":scope > .editor-page-footer");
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

export function $createPageNode(partial: Partial<PageSettings> = {}): PageNode {
  return new PageNode(overlayPage(readPage(null), partial));
}

export function $isPageNode(node: LexicalNode | null | undefined): node is PageNode {
  return node instanceof PageNode;
}
