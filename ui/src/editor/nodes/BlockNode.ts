// Block nodes: a decorator that keeps its payload and writes exactly
// {type, version, payload}. The payload is kept as stored, so a document
// written back by the editor equals what it read; readers get it merged or
// whole per type. Every change replaces the payload in one editor update.
import { DecoratorNode, type EditorConfig, type LexicalEditor, type LexicalNode, type NodeKey } from "lexical";
import type { ReactNode } from "react";

import { isObject, type JsonObject } from "../format/json";
import { BLOCK_TYPES, readPayload, type BlockType } from "../format/payloads";
import { renderBlock } from "./render";
import type { StoredNode } from "./stored";

export interface SerializedBlockNode {
  type: string;
  version: 1;
  payload: JsonObject;
}

export class BlockNode extends DecoratorNode<ReactNode> {
  __payload: JsonObject | null;

  constructor(payload: JsonObject | null = null, key?: NodeKey) {
    super(key);
    this.__payload = payload;
  }

  blockType(): BlockType {
    return this.getType() as BlockType;
  }

  /** The payload the block works with (defaults filled in per the type's read rule). */
  getPayload(): JsonObject {
    return readPayload(this.blockType(), this.getLatest().__payload);
  }

  /** Replaces the payload whole. */
  setPayload(payload: JsonObject): this {
    const self = this.getWritable();
    self.__payload = payload;
    return self;
  }

  exportJSON(): SerializedBlockNode {
    const stored = this.getLatest().__payload;
    return { type: this.getType(), version: 1, payload: stored ?? this.getPayload() };
  }

  createDOM(_config: EditorConfig): HTMLElement {
    const element = blockElement(this.getType(), this.getPayload());
    element.className = `editor-block editor-block-${this.getType()}`;
    element.contentEditable = "false";
    return element;
  }

  // An equation that changes between inline and block needs the other
  // element. The old node's own payload is read: its getPayload() would
  // answer the latest version, which is this node.
  updateDOM(prevNode: BlockNode): boolean {
    if (this.getType() !== "math-block") return false;
    return mathMode(readPayload("math-block", prevNode.__payload)) !== mathMode(this.getPayload());
  }

  // Block-level, so it may stand in the root, a page or a column item; a
  // paragraph that holds one (an insertion at the caret) keeps it there. An
  // inline equation stays block-level too, so a stored one in the root is
  // never wrapped into a new paragraph; its element flows with the text.
  isInline(): boolean {
    return false;
  }

  getTextContent(): string {
    return "";
  }

  decorate(editor: LexicalEditor): ReactNode {
    return renderBlock({ type: this.getType(), nodeKey: this.getKey(), payload: this.getPayload(), editor });
  }
}

function mathMode(payload: JsonObject): "inline" | "block" {
  return payload.mode === "block" ? "block" : "inline";
}

// Pictures, canvases and equations sit in a span so a paragraph may hold them; the
// other blocks are divs of their own.
function blockElement(type: string, payload: JsonObject): HTMLElement {
  if (type === "image-block") {
    const span = document.createElement("span");
    span.style.display = "block";
    span.setAttribute("data-image-block", "true");
    return span;
  }
  if (type === "canvas-block") {
    const span = document.createElement("span");
    span.style.display = "block";
    span.setAttribute("data-canvas-block", "true");
    return span;
  }
  if (type === "math-block") {
    const mode = mathMode(payload);
    const span = document.createElement("span");
    span.style.display = mode === "block" ? "block" : "inline-block";
    span.setAttribute("data-math-block", mode);
    return span;
  }
  return document.createElement("div");
}

function defineBlock(type: BlockType, name: string): typeof BlockNode {
  const cls = class extends BlockNode {
    static getType(): string {
      return type;
    }
    static clone(node: BlockNode): BlockNode {
      return new cls(node.__payload, node.__key);
    }
    static importJSON(json: StoredNode): BlockNode {
      const payload = (json as { payload?: unknown }).payload;
      return new cls(isObject(payload) ? payload : null);
    }
  };
  Object.defineProperty(cls, "name", { value: name });
  return cls;
}

const NAMES: Record<BlockType, string> = {
  "image-block": "ImageNode",
  "chart-block": "ChartNode",
  "diagram-block": "DiagramNode",
  "table-block": "TableNode",
  "shape-block": "ShapeNode",
  "math-block": "MathNode",
  "canvas-block": "CanvasNode",
  divider: "DividerNode",
  callout: "CalloutNode",
  toggle: "ToggleNode",
  "code-block": "CodeBlockNode",
  todo: "TodoNode",
};

export const BLOCK_NODE_CLASSES: Record<BlockType, typeof BlockNode> = Object.fromEntries(
  BLOCK_TYPES.map((t) => [t, defineBlock(t, NAMES[t])]),
) as Record<BlockType, typeof BlockNode>;

export function $createBlockNode(type: BlockType, payload: JsonObject | null = null): BlockNode {
  const Cls = BLOCK_NODE_CLASSES[type] as unknown as new (p: JsonObject | null) => BlockNode;
  return new Cls(payload);
}

export function $isBlockNode(node: LexicalNode | null | undefined): node is BlockNode {
  return node instanceof BlockNode;
}
