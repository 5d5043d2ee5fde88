// The live table of contents: no stored fields, the list is built from the headings.
import { DecoratorNode, type LexicalEditor, type LexicalNode } from "lexical";
import type { ReactNode } from "react";

import { renderBlock } from "./render";
import type { StoredNode } from "./stored";

export class TocNode extends DecoratorNode<ReactNode> {
  static getType(): string {
    return "toc";
  }
  static clone(node: TocNode): TocNode {
    return new TocNode(node.__key);
  }
  static importJSON(_json: StoredNode): TocNode {
    return new TocNode();
  }
  exportJSON(): { type: string; version: 1 } {
    return { type: "toc", version: 1 };
  }
  createDOM(): HTMLElement {
    const div = document.createElement("div");
    div.className = "editor-block editor-block-toc";
    div.contentEditable = "false";
    return div;
  }
  updateDOM(): boolean {
    return false;
  }

  // Block-level, so it may stand in the root, a page or a column item; a
  // paragraph that holds one (an insertion at the caret) keeps it there.
  isInline(): boolean {
    return false;
  }
  getTextContent(): string {
    return "";
  }
  decorate(editor: LexicalEditor): ReactNode {
    return renderBlock({ type: "toc", nodeKey: this.getKey(), payload: {}, editor });
  }
}

export function $createTocNode(): TocNode {
  return new TocNode();
}

export function $isTocNode(node: LexicalNode | null | undefined): node is TocNode {
  return node instanceof TocNode;
}
