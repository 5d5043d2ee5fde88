// A block kind: everything the editor knows of one type of block, beside
// its node (type, defaults, payload read rule): the name it shows, its HTML
// form written and read back, its form in the export model, its insert
// entries and its Insert panel tiles. Each kind's folder makes one;
// blocks/registry.ts lists them, and the converters, the node list, the
// view, the slash menu and the Insert panel read that list. A kind holds
// no React: the converters load it without the editor's views, which
// blocks/views.tsx lists by type.
import { $createParagraphNode, type ElementNode, type LexicalNode } from "lexical";

import { isObject, type JsonObject } from "../format/json";
import type { NodeJson } from "../format/shapes";
import type { ExportBlock } from "../exportModel/model";
import type { BlockNodeClass } from "../nodes/BlockNode";

/** The nodes an insert command puts at the caret, and the element the caret goes into (else after the nodes). */
export interface Insertion {
  nodes: LexicalNode[];
  caretIn?: ElementNode;
}

/** The Insert panel tab an entry belongs to; "text" and "page" entries are reached from the slash menu only. */
export type InsertCategory = "text" | "media" | "data" | "structure" | "content" | "page";

/** The categories that are tabs of the Insert panel. */
export type TileCategory = Exclude<InsertCategory, "text" | "page">;

/** How an entry's tile in the Insert panel differs from its slash-menu form. */
export interface TileForm {
  /** The section of its tab it stands in (the tab's first when absent). */
  section?: string;
  /** Where it stands in that section (lower first; the entry's order when absent). */
  order?: number;
  /** The tile's text (the entry's title when absent). */
  label?: string;
  /** Drawn as the tab's main tile. */
  accent?: boolean;
  /** The nodes the tile inserts, where the panel puts them otherwise than the slash menu. */
  build?: () => Insertion;
}

/** A tile of the Insert panel with no slash-menu entry (the shapes). */
export interface PanelTile {
  label: string;
  category: TileCategory;
  section?: string;
  order: number;
  build: () => Insertion;
}

/** An entry of the insert catalogue (the slash menu and the Insert panel). */
export interface InsertEntry<K extends string = string> {
  key: K;
  title: string;
  hint: string;
  icon: string;
  keywords: string;
  category: InsertCategory;
  /** Where the entry stands among all the catalogue's entries (lower first). */
  order: number;
  /** The nodes to insert; call inside an update. */
  build: () => Insertion;
  /** How its Insert panel tile differs from the entry; every entry of a panel tab's category is a tile there. */
  tile?: TileForm;
}

/**
 * A block's form when a document's HTML is read into export blocks. Forms
 * are tried at a stage of that reading: on a paragraph before its text is
 * read, early (after headings, paragraphs, lists and quotes, before tables
 * of contents, columns and tables) or late (after tables); within a stage
 * in the registry's order. `read` answers null for an element that is not
 * of this form.
 */
export interface ExportForm {
  stage: "paragraph" | "early" | "late";
  read(el: Element, tag: string): ExportBlock | null;
}

/** What a block's HTML form may read of the document around it. */
export interface HtmlDocument {
  /** The document's headings (stored nodes), in order. */
  headings: readonly JsonObject[];
}

export interface BlockKindSpec<T extends string, K extends string> {
  node: BlockNodeClass<T>;
  /** What the block is called where it cannot be drawn. */
  label: string;
  /** A word on the block's content beside its label there (a chart's title). */
  summary?(payload: JsonObject): string;
  /**
   * The block's stored node (type, version, payload) as HTML, fixed byte for
   * byte: other pages and the agent's tools read it. Without one the block
   * has no HTML form.
   */
  toHtml?(node: JsonObject, doc: HtmlDocument): string;
  /** Readers of HTML into the block's node: by data-type attribute, by tag at block level, by tag inside a line of text. */
  fromHtml?: {
    dataTypes?: Record<string, (el: Element) => NodeJson>;
    tags?: Record<string, (el: Element) => NodeJson>;
    inlineTags?: Record<string, (el: Element) => NodeJson>;
  };
  exportForms?: readonly ExportForm[];
  /** Attributes that make an element this block even when its tag is an inline one. */
  blockAttributes?: readonly string[];
  insert?: readonly InsertEntry<K>[];
  tiles?: readonly PanelTile[];
}

export interface BlockKind<T extends string = string, K extends string = string> extends BlockKindSpec<T, K> {
  type: T;
}

export function blockKind<const T extends string, const K extends string = never>(spec: BlockKindSpec<T, K>): BlockKind<T, K> {
  return { ...spec, type: spec.node.spec.type };
}

/** A stored block node's payload (an empty one when it has none). */
export function payloadOf(node: JsonObject): JsonObject {
  return isObject(node.payload) ? node.payload : {};
}

/** An insertion of a block between two empty paragraphs, so the caret has a line before and after it. */
export const between =
  (...make: (() => LexicalNode)[]) =>
  (): Insertion => ({ nodes: [$createParagraphNode(), ...make.map((m) => m()), $createParagraphNode()] });
