// The selection the side chat works on: its plain text, the saved range
// (node keys and offsets) and the replacement of that range by new text.
import {
  $createRangeSelection,
  $getNodeByKey,
  $isElementNode,
  $isRangeSelection,
  $isTextNode,
  $setSelection,
  type BaseSelection,
  type LexicalNode,
  type RangeSelection,
} from "lexical";

export interface SavedSelection {
  text: string;
  anchorKey: string;
  anchorOffset: number;
  focusKey: string;
  focusOffset: number;
}

/** Lines without trailing spaces or tabs, the whole trimmed. */
export function tidyLines(text: string): string {
  return text
    .split("\n")
    .map((line) => line.replace(/[ \t]+$/, ""))
    .join("\n")
    .trim();
}

/**
 * The selected text only (a partly covered text node gives the covered
 * part), one line break between consecutive blocks. Call inside a read or
 * an update.
 */
export function $selectionPlainText(selection: BaseSelection | null): string {
  if (!$isRangeSelection(selection)) return "";
  return tidyLines(selection.getTextContent());
}

/** The selection worth keeping for the side chat: a non-collapsed range with text. */
export function $readSavedSelection(selection: BaseSelection | null): SavedSelection | null {
  if (!$isRangeSelection(selection) || selection.isCollapsed()) return null;
  const text = $selectionPlainText(selection);
  if (text === "") return null;
  return {
    text,
    anchorKey: selection.anchor.key,
    anchorOffset: selection.anchor.offset,
    focusKey: selection.focus.key,
    focusOffset: selection.focus.offset,
  };
}

function pointType(node: LexicalNode, offset: number): "text" | "element" | null {
  if ($isTextNode(node)) return offset <= node.getTextContentSize() ? "text" : null;
  if ($isElementNode(node)) return offset <= node.getChildrenSize() ? "element" : null;
  return null;
}

/** The saved range as it stands now, or null when its nodes or offsets are gone. */
export function $rangeOfSaved(saved: SavedSelection): RangeSelection | null {
  const anchor = $getNodeByKey(saved.anchorKey);
  const focus = $getNodeByKey(saved.focusKey);
  if (!anchor || !focus || !anchor.isAttached() || !focus.isAttached()) return null;
  const anchorType = pointType(anchor, saved.anchorOffset);
  const focusType = pointType(focus, saved.focusOffset);
  if (!anchorType || !focusType) return null;
  const range = $createRangeSelection();
  range.anchor.set(saved.anchorKey, saved.anchorOffset, anchorType);
  range.focus.set(saved.focusKey, saved.focusOffset, focusType);
  return range;
}

export class StaleSelectionError extends Error {}

/**
 * Replaces the saved range by `replacement` as plain text (line breaks kept,
 * never read as markup). The user may have typed while the model worked, so
 * the range is replaced only while it still holds `expected`; otherwise the
 * document is left alone. Call inside an update.
 */
export function $replaceSavedRange(saved: SavedSelection, expected: string, replacement: string): void {
  const range = $rangeOfSaved(saved);
  if (!range) throw new StaleSelectionError("The selected text is no longer in the document");
  if ($selectionPlainText(range) !== expected) throw new StaleSelectionError("The selected text changed while the model was working");
  $setSelection(range);
  range.insertRawText(replacement);
}
