// When the slash menu opens: the text before the caret ends with "/" and
// word characters, the "/" standing at the start of the text or after
// whitespace (so "a/he" and an address such as "http://x" open nothing).
import { $getSelection, $isRangeSelection, $isTextNode, type NodeKey } from "lexical";

export interface SlashTrigger {
  /** The text node holding the "/". */
  nodeKey: NodeKey;
  /** Offset of the "/" in that node. */
  slashOffset: number;
  /** The caret's offset (the end of the query). */
  caretOffset: number;
  /** The word characters after the "/", in lower case. */
  query: string;
}

const TRIGGER = /(?:^|\s)\/(\w*)$/;

/** The query of a text before the caret, or null when it does not end in a trigger. */
export function slashQueryOf(textBeforeCaret: string): { query: string; slashOffset: number } | null {
  const found = TRIGGER.exec(textBeforeCaret);
  if (!found) return null;
  const query = found[1];
  return { query: query.toLowerCase(), slashOffset: textBeforeCaret.length - query.length - 1 };
}

/** The trigger at the current selection: a collapsed range in a text node. Call inside a read or an update. */
export function $slashTrigger(): SlashTrigger | null {
  const selection = $getSelection();
  if (!$isRangeSelection(selection) || !selection.isCollapsed()) return null;
  const node = selection.anchor.getNode();
  if (!$isTextNode(node) || selection.anchor.type !== "text") return null;
  const caretOffset = selection.anchor.offset;
  const found = slashQueryOf(node.getTextContent().slice(0, caretOffset));
  return found ? { nodeKey: node.getKey(), caretOffset, ...found } : null;
}
