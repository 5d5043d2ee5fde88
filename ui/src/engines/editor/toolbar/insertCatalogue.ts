// The insert commands, in one table that the slash menu and the Insert panel
// both read: what each is called, how it is found, and the nodes it puts at
// the caret. The block kinds bring their own entries (blocks/registry.ts);
// the text, list, column and page-break entries are here.
import { $createListItemNode, $createListNode } from "@lexical/list";
import { $createHeadingNode, $createQuoteNode } from "@lexical/rich-text";
import { $createParagraphNode, $getSelection, $isRangeSelection, type ElementNode, type LexicalEditor } from "lexical";

import { between, type InsertCategory, type InsertEntry, type Insertion, type TileForm } from "../blocks/kind";
import { BLOCK_KINDS, type BlockInsertKey } from "../blocks/registry";
import { $createColumnItemNode, $createColumnNode } from "../nodes/ColumnNodes";
import { insertPageBreak } from "../paging/pageCommands";

export type { InsertCategory, Insertion };

type OwnKey = "h1" | "h2" | "h3" | "paragraph" | "quote" | "bullet" | "number" | "columns2" | "columns3" | "pagebreak";

export type InsertKey = OwnKey | BlockInsertKey;

export interface InsertCommand {
  key: InsertKey;
  title: string;
  hint: string;
  icon: string;
  keywords: string;
  category: InsertCategory;
  /** Where it stands in the catalogue (lower first). */
  order: number;
  /** How its Insert panel tile differs from this entry, for the entries of a panel tab. */
  tile: TileForm;
  /** The nodes to insert (call inside an update); the page break has none, it is a command of its own. */
  build: (() => Insertion) | null;
  /** Puts the entry at the range selection; call inside an update that has one. */
  $insert(editor: LexicalEditor): void;
}

// A new heading, paragraph, quote or list item is made empty, not holding
// an empty text: the editor drops an empty text run at once, and the caret
// then sits in the element itself.

/**
 * Inserts at the range selection; a paragraph at the caret is split around
 * the nodes. The caret goes to the start of `caretIn` when there is one.
 */
export function $insertAtRange(insertion: Insertion): void {
  const selection = $getSelection();
  if (!$isRangeSelection(selection)) return;
  selection.insertNodes(insertion.nodes);
  insertion.caretIn?.selectStart();
}

const textBlock = (make: () => ElementNode) => (): Insertion => {
  const block = make();
  return { nodes: [block], caretIn: block };
};

const list = (type: "bullet" | "number") => (): Insertion => {
  const item = $createListItemNode();
  return { nodes: [$createListNode(type).append(item)], caretIn: item };
};

const quote = (): Insertion => {
  const inner = $createParagraphNode();
  return { nodes: [$createQuoteNode().append(inner)], caretIn: inner };
};

const columns = (n: number) => () => {
  const column = $createColumnNode(n);
  for (let i = 0; i < n; i++) column.append($createColumnItemNode().append($createParagraphNode()));
  return column;
};

type Names = [key: InsertKey, title: string, hint: string, icon: string, keywords: string, category: InsertCategory, order: number];

const entry = (...[key, title, hint, icon, keywords, category, order, build, tile]: [...Names, () => Insertion, TileForm?]) => ({
  key, title, hint, icon, keywords, category, order, build, tile,
});

const fromEntry = ({ key, title, hint, icon, keywords, category, order, build, tile }: InsertEntry<InsertKey>): InsertCommand => ({
  key, title, hint, icon, keywords, category, order, tile: tile ?? {}, build, $insert: () => $insertAtRange(build()),
});

// The page break is its own editor update; run inside another, it joins that one.
const PAGE_BREAK: InsertCommand = {
  key: "pagebreak", title: "Page break", hint: "Start a new page here", icon: "⤓", keywords: "page break new page next sheet", category: "page",
  order: 210, tile: {}, build: null, $insert: (editor) => insertPageBreak(editor),
};

const OWN_ENTRIES: InsertEntry<InsertKey>[] = [
  entry("h1", "Heading 1", "Large section title", "H1", "heading title h1", "text", 10, textBlock(() => $createHeadingNode("h1"))),
  entry("h2", "Heading 2", "Medium section title", "H2", "heading title h2", "text", 20, textBlock(() => $createHeadingNode("h2"))),
  entry("h3", "Heading 3", "Small section title", "H3", "heading title h3", "text", 30, textBlock(() => $createHeadingNode("h3"))),
  entry("paragraph", "Paragraph", "Plain text", "P", "paragraph text body", "text", 40, textBlock(() => $createParagraphNode())),
  entry("quote", "Quote", "Indented quotation", "❝", "quote blockquote", "text", 50, quote),
  entry("bullet", "Bulleted list", "Unordered list", "•", "list bullets unordered", "text", 60, list("bullet")),
  entry("number", "Numbered list", "Ordered list", "1.", "list numbered ordered", "text", 70, list("number")),
  entry("columns2", "Two columns", "Side-by-side layout", "‖", "columns layout two", "structure", 130, between(columns(2)), { section: "Columns", label: "2 columns" }),
  entry("columns3", "Three columns", "Three-column layout", "⫶", "columns layout three", "structure", 140, between(columns(3)), { section: "Columns", label: "3 columns" }),
];

export const INSERT_CATALOGUE: readonly InsertCommand[] = [
  ...[...OWN_ENTRIES, ...BLOCK_KINDS.flatMap((k): readonly InsertEntry<InsertKey>[] => k.insert ?? [])].map(fromEntry),
  PAGE_BREAK,
].sort((a, b) => a.order - b.order);

const BY_KEY = new Map(INSERT_CATALOGUE.map((c) => [c.key, c]));

export function insertCommand(key: InsertKey): InsertCommand {
  const found = BY_KEY.get(key);
  if (!found) throw new Error(`No insert command ${key}`);
  return found;
}

/** The entries whose keywords or title contain the query (all of them for none), in catalogue order. */
export function matchingCommands(query: string): InsertCommand[] {
  const q = query.toLowerCase();
  if (q === "") return [...INSERT_CATALOGUE];
  return INSERT_CATALOGUE.filter((c) => c.keywords.toLowerCase().includes(q) || c.title.toLowerCase().includes(q));
}
