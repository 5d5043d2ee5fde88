// Puts a document that has no pages into one page when the editor starts.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { $createParagraphNode, $getRoot, HISTORY_MERGE_TAG, type LexicalEditor } from "lexical";
import { useEffect } from "react";

import { $createPageNode, $isPageNode } from "../nodes/PageNode";

const wrapped = new WeakSet<LexicalEditor>();

export function $wrapRootInPage(): void {
  const root = $getRoot();
  const first = root.getFirstChild();
  if (!first || $isPageNode(first)) return;
  const page = $createPageNode();
  page.append(...root.getChildren());
  root.append(page);
  if (page.isEmpty()) page.append($createParagraphNode());
}

/** Wraps once per editor. Merged into the loaded state: the wrap alone is not an edit to save or undo. */
export function wrapEditorOnce(editor: LexicalEditor): void {
  if (wrapped.has(editor)) return;
  wrapped.add(editor);
  editor.update($wrapRootInPage, { discrete: true, tag: HISTORY_MERGE_TAG });
}

export function FirstPageWrap(): null {
  const [editor] = useLexicalComposerContext();
  useEffect(() => wrapEditorOnce(editor), [editor]);
  return null;
}
