// What the selection looks like (marks, colours, font, alignment, indent,
// link) and the commands that change it. Styles are rewritten per selected
// run: a run the selection covers in part is cut first, so only the
// selected characters change.
import { $isLinkNode } from "@lexical/link";
import { $createHeadingNode, $createQuoteNode } from "@lexical/rich-text";
import { $forEachSelectedTextNode, $setBlocksType } from "@lexical/selection";
import { $findMatchingParent } from "@lexical/utils";
import {
  $createParagraphNode,
  $getSelection,
  $isElementNode,
  $isRangeSelection,
  $isRootOrShadowRoot,
  $isTextNode,
  FORMAT_TEXT_COMMAND,
  type ElementFormatType,
  type ElementNode,
  type LexicalEditor,
  type LexicalNode,
  type RangeSelection,
  type TextFormatType,
  type TextNode,
} from "lexical";

import { rewriteStyle, styleValue } from "./styleText";
import { toolUpdate } from "./toolUpdate";

export const MARKS = ["bold", "italic", "underline", "strikethrough", "code", "highlight", "subscript", "superscript"] as const;
export type Mark = (typeof MARKS)[number];

export type Alignment = "left" | "center" | "right" | "justify";
export type BlockTypeChoice = "p" | "h1" | "h2" | "h3" | "quote";

export interface SelectionFormatState {
  marks: Record<Mark, boolean>;
  color: string;
  background: string;
  fontFamily: string;
  /** The size as stored ("16px"), or "" when none. */
  fontSize: string;
  align: string;
  indent: number;
  hasLink: boolean;
}

const noMarks = (): Record<Mark, boolean> => Object.fromEntries(MARKS.map((m) => [m, false])) as Record<Mark, boolean>;

export const DEFAULT_SELECTION_FORMAT: SelectionFormatState = {
  marks: noMarks(),
  color: "",
  background: "",
  fontFamily: "",
  fontSize: "",
  align: "left",
  indent: 0,
  hasLink: false,
};

/** The element a text belongs to as a line of the document: its nearest block, never a page, column item or the root. */
export function $blockOf(node: LexicalNode): ElementNode | null {
  const found = $findMatchingParent(node, (n) => $isElementNode(n) && !n.isInline() && !$isRootOrShadowRoot(n));
  return found as ElementNode | null;
}

const $insideLink = (node: LexicalNode) => $findMatchingParent(node, $isLinkNode) !== null;

/** The state of the current selection; the defaults without a range selection. Call inside a read. */
export function $readSelectionFormat(): SelectionFormatState {
  const selection = $getSelection();
  if (!$isRangeSelection(selection)) return DEFAULT_SELECTION_FORMAT;
  const anchor = selection.anchor.getNode();
  const focus = selection.focus.getNode();
  const styled = $isTextNode(anchor) ? anchor : $isTextNode(focus) ? focus : null;
  const style = styled ? styled.getStyle() : selection.style;
  // A caret reads the format of the text typed next; a range, the marks every selected run has.
  const marks = noMarks();
  const selected = selection.isCollapsed() ? [] : selection.getNodes().filter((n): n is TextNode => $isTextNode(n) && n.getTextContentSize() > 0);
  for (const mark of MARKS) marks[mark] = selected.length > 0 ? selected.every((n) => n.hasFormat(mark)) : selection.hasFormat(mark);
  const block = $blockOf(anchor);
  return {
    marks,
    color: styleValue(style, "color"),
    background: styleValue(style, "background-color"),
    fontFamily: styleValue(style, "font-family"),
    fontSize: styleValue(style, "font-size"),
    align: block?.getFormatType() || "left",
    indent: block?.getIndent() ?? 0,
    hasLink: $insideLink(anchor) || $insideLink(focus),
  };
}

function rangeSelection(): RangeSelection | null {
  const selection = $getSelection();
  return $isRangeSelection(selection) ? selection : null;
}

/** Runs `change` in one update when there is a range selection. */
function withRange(editor: LexicalEditor, change: (selection: RangeSelection) => void): void {
  toolUpdate(editor, () => {
    const selection = rangeSelection();
    if (selection) change(selection);
  });
}

export function toggleMark(editor: LexicalEditor, mark: Mark): void {
  // The framework's own command, run inside the tool's update.
  toolUpdate(editor, () => void editor.dispatchCommand(FORMAT_TEXT_COMMAND, mark as TextFormatType));
}

/** Sets one style property on every selected run (a caret: on the text typed next); null or "" removes it. */
export function setStyleProperty(editor: LexicalEditor, property: string, value: string | null): void {
  withRange(editor, (selection) => {
    if (selection.isCollapsed()) {
      selection.setStyle(rewriteStyle(selection.style, property, value));
      return;
    }
    $forEachSelectedTextNode((node) => node.setStyle(rewriteStyle(node.getStyle(), property, value)));
  });
}

export const setColor = (editor: LexicalEditor, value: string | null) => setStyleProperty(editor, "color", value);
export const setBackground = (editor: LexicalEditor, value: string | null) => setStyleProperty(editor, "background-color", value);
export const setFontFamily = (editor: LexicalEditor, value: string | null) => setStyleProperty(editor, "font-family", value);
export const setFontSize = (editor: LexicalEditor, value: string | null) => setStyleProperty(editor, "font-size", value);

function $selectedBlocks(selection: RangeSelection): ElementNode[] {
  const blocks = new Set<ElementNode>();
  const nodes = selection.getNodes();
  for (const node of nodes.length > 0 ? nodes : [selection.anchor.getNode()]) {
    const block = $isElementNode(node) && !node.isInline() && !$isRootOrShadowRoot(node) ? node : $blockOf(node);
    if (block) blocks.add(block);
  }
  return [...blocks];
}

export function setAlignment(editor: LexicalEditor, value: Alignment): void {
  withRange(editor, (selection) => {
    for (const block of $selectedBlocks(selection)) block.setFormat(value as ElementFormatType);
  });
}

export function indent(editor: LexicalEditor, delta: number): void {
  withRange(editor, (selection) => {
    const block = $blockOf(selection.anchor.getNode());
    if (block) block.setIndent(Math.max(0, block.getIndent() + delta));
  });
}

const BLOCK_MAKERS: Record<BlockTypeChoice, () => ElementNode> = {
  p: () => $createParagraphNode(),
  h1: () => $createHeadingNode("h1"),
  h2: () => $createHeadingNode("h2"),
  h3: () => $createHeadingNode("h3"),
  quote: () => $createQuoteNode(),
};

/** Converts every selected block to the type. */
export function setBlockType(editor: LexicalEditor, type: BlockTypeChoice): void {
  withRange(editor, (selection) => $setBlocksType(selection, BLOCK_MAKERS[type]));
}

/** The block type field's value for the anchor's block. Call inside a read. */
export function $blockTypeOf(selection: RangeSelection): BlockTypeChoice {
  const block = $blockOf(selection.anchor.getNode());
  const type = block?.getType();
  if (type === "heading") {
    const tag = (block as ElementNode & { getTag(): string }).getTag();
    return tag === "h1" || tag === "h2" ? tag : "h3";
  }
  return type === "quote" ? "quote" : "p";
}

/** Every selected run loses its marks and style, then every selected block becomes a paragraph; links stay. */
export function clearFormatting(editor: LexicalEditor): void {
  withRange(editor, (selection) => {
    $forEachSelectedTextNode((node) => {
      node.setFormat(0);
      node.setStyle("");
    });
    selection.setFormat(0);
    selection.setStyle("");
    $setBlocksType(selection, () => $createParagraphNode());
  });
}
