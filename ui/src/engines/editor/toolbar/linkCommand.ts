// The link command: ask for the address in the page's dialog, and link the
// selection as it was when the dialog opened. Only addresses the document
// keeps (web, mail, in-page) become links.
import { $isLinkNode, $toggleLink, type LinkNode } from "@lexical/link";
import { $findMatchingParent } from "@lexical/utils";
import { $getSelection, $isRangeSelection, $setSelection, type LexicalEditor, type RangeSelection } from "lexical";

import { isSafeLinkUrl } from "../format/links";
import { focusEditor } from "./focusEditor";
import { toolUpdate } from "./toolUpdate";
import type { AskText } from "./PromptDialog";

export const LINK_TEXTS = {
  title: "Link URL",
  initial: "https://",
  unsafe: "Links can lead to web and mail addresses only (https:, http:, mailto:).",
  incomplete: "Type the address after https://.",
};

/** Why an answer cannot become a link, or null when it can. */
export function linkProblem(answer: string): string | null {
  if (/^https?:\/*$/i.test(answer.trim())) return LINK_TEXTS.incomplete;
  return isSafeLinkUrl(answer.trim()) ? null : LINK_TEXTS.unsafe;
}

function savedRange(editor: LexicalEditor): RangeSelection | null {
  return editor.getEditorState().read(() => {
    const selection = $getSelection();
    return $isRangeSelection(selection) ? selection.clone() : null;
  });
}

/** Asks for an address and links the selection; a cancelled or empty answer does nothing. Answers whether it linked. */
export async function askAndLink(editor: LexicalEditor, ask: AskText): Promise<boolean> {
  const range = savedRange(editor);
  if (!range) return false;
  const answer = await ask({ title: LINK_TEXTS.title, initial: LINK_TEXTS.initial, check: linkProblem, submitLabel: "Link" });
  if (answer === null || linkProblem(answer) !== null) return false;
  let linked = false;
  editor.update(() => {
    $setSelection(range.clone());
    $toggleLink(answer, { rel: "noreferrer" });
    linked = true;
  }, { discrete: true });
  focusEditor(editor);
  return linked;
}

/** Takes off every link the selection touches, whole (its text stays where it was). */
export function removeLink(editor: LexicalEditor): void {
  toolUpdate(editor, () => {
    const selection = $getSelection();
    if (!$isRangeSelection(selection)) return;
    const links = new Set<LinkNode>();
    for (const node of [selection.anchor.getNode(), selection.focus.getNode(), ...selection.getNodes()]) {
      const found = $isLinkNode(node) ? node : $findMatchingParent(node, $isLinkNode);
      if ($isLinkNode(found)) links.add(found);
    }
    for (const found of links) {
      for (const child of found.getChildren()) found.insertBefore(child);
      found.remove();
    }
  }, true);
}
