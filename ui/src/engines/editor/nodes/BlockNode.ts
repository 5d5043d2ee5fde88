// Block nodes: a decorator that keeps its payload and writes exactly
// {type, version, payload} (an older block keeps its data under another
// key; the table of contents stores none). The payload is kept as stored,
// so a document written back by the editor equals what it read; readers
// get it merged or whole per type. Every change replaces the payload in
// one editor update. Each block kind makes its class from a spec
// (blocks/<kind>/); the class holds the spec, so this file knows no kind.
import { $createParagraphNode, $isRootOrShadowRoot, DecoratorNode, type EditorConfig, type LexicalEditor, type LexicalNode, type NodeKey } from "lexical";
import type { ReactNode } from "react";

import { isObject, type JsonObject } from "../format/json";
import { renderBlock } from "./render";
import type { StoredNode } from "./stored";

export interface SerializedBlockNode {
  type: string;
  version: 1;
  [payloadKey: string]: JsonObject | string | number;
}

/** What a block kind's node is: its type, class name, payload defaults and read rule, and its element. */
export interface BlockNodeSpec<T extends string = string> {
  type: T;
  /** The class's name, as the framework's tools show it. */
  nodeName: string;
  defaults: () => JsonObject;
  /** "merged" lays the stored payload over the defaults key by key; "whole" takes a present payload as it is and the defaults only when it is missing. */
  read: "merged" | "whole";
  /** The element the block draws in (a div when absent). */
  element?(payload: JsonObject): HTMLElement;
  /** Whether the block is part of a line of text (an inline equation); one standing on its own gets a paragraph around it. */
  isInline?(payload: JsonObject): boolean;
  /** The stored node's key for the payload: "payload" when absent; null when nothing is stored, the block being drawn from the rest of the document. */
  payloadKey?: string | null;
}

const payloadKeyOf = (spec: BlockNodeSpec) => (spec.payloadKey === undefined ? "payload" : spec.payloadKey);

/** A span a block draws in, marked with `attribute`, so a paragraph may hold it. */
export function blockSpan(attribute: string, value = "true", display = "block"): HTMLElement {
  const span = document.createElement("span");
  span.style.display = display;
  span.setAttribute(attribute, value);
  return span;
}

/** The payload a block works with, from what was stored (possibly nothing). */
export function readBlockPayload(spec: BlockNodeSpec, stored: unknown): JsonObject {
  if (!isObject(stored)) return spec.defaults();
  if (spec.read === "whole") return stored;
  return { ...spec.defaults(), ...stored };
}

export class BlockNode extends DecoratorNode<ReactNode> {
  __payload: JsonObject | null;

  constructor(payload: JsonObject | null = null, key?: NodeKey) {
    super(key);
    this.__payload = payload;
  }

  spec(): BlockNodeSpec {
    return (this.constructor as BlockNodeClass).spec;
  }

  /** The payload the block works with (defaults filled in per the type's read rule). */
  getPayload(): JsonObject {
    return readBlockPayload(this.spec(), this.getLatest().__payload);
  }

  /** Replaces the payload whole. */
  setPayload(payload: JsonObject): this {
    const self = this.getWritable();
    self.__payload = payload;
    return self;
  }

  exportJSON(): SerializedBlockNode {
    const key = payloadKeyOf(this.spec());
    if (key === null) return { type: this.getType(), version: 1 };
    return { type: this.getType(), version: 1, [key]: this.getLatest().__payload ?? this.getPayload() };
  }

  createDOM(_config: EditorConfig): HTMLElement {
    const element = this.spec().element?.(this.getPayload()) ?? document.createElement("div");
    element.className = `editor-block editor-block-${this.getType()}`;
    element.contentEditable = "false";
    return element;
  }

  // A block that changes between inline and not (an equation) needs the
  // other element. The old node's own payload is read: its getPayload()
  // would answer the latest version, which is this node.
  updateDOM(prevNode: BlockNode): boolean {
    const inline = this.spec().isInline;
    if (!inline) return false;
    return inline(readBlockPayload(this.spec(), prevNode.__payload)) !== inline(this.getPayload());
  }

  // Blocks are block-level: inserted at the caret, they split the paragraph
  // and stand between its halves. A paragraph stored with a block inside
  // (older documents have them) keeps it there and stays editable. An
  // inline equation is part of its line of text, so it is inline; standing
  // on its own it gets a paragraph around it (see the transform below).
  isInline(): boolean {
    const inline = this.spec().isInline;
    return inline !== undefined && inline(readBlockPayload(this.spec(), this.__payload));
  }

  getTextContent(): string {
    return "";
  }

  decorate(editor: LexicalEditor): ReactNode {
    return renderBlock({ type: this.getType(), nodeKey: this.getKey(), payload: this.getPayload(), editor });
  }
}

/** A kind's node class: the framework's static methods, with the kind's spec. */
export type BlockNodeClass<T extends string = string> = typeof BlockNode & { spec: BlockNodeSpec<T> } & (new (payload?: JsonObject | null) => BlockNode);

// An inline block outside a line of text (a block equation just made
// inline, or one stored at the top of a page) is put into a paragraph of
// its own, where text can be typed beside it.
function $wrapLoneInlineBlock(node: LexicalNode): void {
  if (!$isBlockNode(node) || !node.isInline() || !$isRootOrShadowRoot(node.getParent())) return;
  const paragraph = $createParagraphNode();
  node.insertBefore(paragraph);
  paragraph.append(node);
}

export function defineBlockNode<const T extends string>(spec: BlockNodeSpec<T>): BlockNodeClass<T> {
  const cls = class extends BlockNode {
    static spec = spec;
    static getType(): string {
      return spec.type;
    }
    static transform(): ((node: LexicalNode) => void) | null {
      return spec.isInline ? $wrapLoneInlineBlock : null;
    }
    static clone(node: BlockNode): BlockNode {
      return new cls(node.__payload, node.__key);
    }
    static importJSON(json: StoredNode): BlockNode {
      const key = payloadKeyOf(spec);
      const payload = key === null ? null : (json as Record<string, unknown>)[key];
      return new cls(isObject(payload) ? payload : null);
    }
  };
  Object.defineProperty(cls, "name", { value: spec.nodeName });
  return cls as unknown as BlockNodeClass<T>;
}

export function $isBlockNode(node: LexicalNode | null | undefined): node is BlockNode {
  return node instanceof BlockNode;
}
