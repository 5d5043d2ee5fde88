// A block from an older document format, kept with its original markup
// until it is converted; its data lives under `fields`.
import { DecoratorNode, type LexicalEditor, type NodeKey } from "lexical";
import type { ReactNode } from "react";

import { isObject, type JsonObject } from "../format/json";
import { renderBlock } from "./render";
import type { StoredNode } from "./stored";

export class LegacyNode extends DecoratorNode<ReactNode> {
  __fields: JsonObject;

  constructor(fields: JsonObject = {}, key?: NodeKey) {
    super(key);
    this.__fields = fields;
  }
  static getType(): string {
    return "legacy-block";
  }
  static clone(node: LegacyNode): LegacyNode {
    return new LegacyNode(node.__fields, node.__key);
  }
  static importJSON(json: StoredNode): LegacyNode {
    const fields = (json as { fields?: unknown }).fields;
    return new LegacyNode(isObject(fields) ? fields : {});
  }
  getFields(): JsonObject {
    return this.getLatest().__fields;
  }
  exportJSON(): { type: string; version: 1; fields: JsonObject } {
    return { type: "legacy-block", version: 1, fields: this.getFields() };
  }
  createDOM(): HTMLElement {
    const div = document.createElement("div");
    div.className = "editor-block editor-block-legacy-block";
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
    return renderBlock({ type: "legacy-block", nodeKey: this.getKey(), payload: this.getFields(), editor });
  }
}
