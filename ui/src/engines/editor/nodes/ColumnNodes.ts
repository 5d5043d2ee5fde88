// Side-by-side columns: a grid element whose items are isolated editing
// roots, so text typed or blocks inserted inside an item stay in it.
import { ElementNode, type LexicalNode, type NodeKey, type SerializedElementNode } from "lexical";

import type { StoredElement } from "./stored";

export const COLUMN_COUNT_DEFAULT = 2;

export function clampColumns(v: unknown): number {
  const n = typeof v === "number" && Number.isFinite(v) ? Math.round(v) : COLUMN_COUNT_DEFAULT;
  return Math.min(4, Math.max(1, n));
}

export interface SerializedColumnNode extends SerializedElementNode {
  columns: number;
}

function drawColumns(dom: HTMLElement, columns: number): void {
  dom.setAttribute("data-column-block", String(columns));
  dom.style.display = "grid";
  dom.style.gap = "16px";
  dom.style.gridTemplateColumns = `repeat(${columns}, minmax(0, 1fr))`;
}

export class ColumnNode extends ElementNode {
  __columns: number;

  constructor(columns = 2, key?: NodeKey) {
    super(key);
    this.__columns = clampColumns(columns);
  }
  static getType(): string {
    return "column";
  }
  static clone(node: ColumnNode): ColumnNode {
    return new ColumnNode(node.__columns, node.__key);
  }
  static importJSON(json: StoredElement): ColumnNode {
    return new ColumnNode(clampColumns((json as { columns?: unknown }).columns)).updateFromJSON(json);
  }
  exportJSON(): SerializedColumnNode {
    return { ...super.exportJSON(), type: "column", version: 1, columns: this.getColumns() };
  }
  getColumns(): number {
    return this.getLatest().__columns;
  }
  setColumns(columns: number): this {
    const self = this.getWritable();
    self.__columns = clampColumns(columns);
    return self;
  }
  createDOM(): HTMLElement {
    const dom = document.createElement("div");
    dom.className = "editor-columns";
    drawColumns(dom, this.__columns);
    return dom;
  }
  updateDOM(prev: ColumnNode, dom: HTMLElement): boolean {
    if (prev.__columns !== this.__columns) drawColumns(dom, this.__columns);
    return false;
  }
  canBeEmpty(): boolean {
    return false;
  }
}

export class ColumnItemNode extends ElementNode {
  static getType(): string {
    return "column-item";
  }
  static clone(node: ColumnItemNode): ColumnItemNode {
    return new ColumnItemNode(node.__key);
  }
  static importJSON(json: StoredElement): ColumnItemNode {
    return new ColumnItemNode().updateFromJSON(json);
  }
  exportJSON(): SerializedElementNode {
    return { ...super.exportJSON(), type: "column-item", version: 1 };
  }
  createDOM(): HTMLElement {
    const dom = document.createElement("div");
    dom.className = "editor-column-item";
    dom.setAttribute("data-column-item", "true");
    dom.style.minWidth = "0";
    dom.style.minHeight = "1em";
    return dom;
  }
  updateDOM(): boolean {
    return false;
  }
  isShadowRoot(): boolean {
    return true;
  }
}

export function $createColumnNode(columns = 2): ColumnNode {
  return new ColumnNode(columns);
}

export function $createColumnItemNode(): ColumnItemNode {
  return new ColumnItemNode();
}

export function $isColumnNode(node: LexicalNode | null | undefined): node is ColumnNode {
  return node instanceof ColumnNode;
}
