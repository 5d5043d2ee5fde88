// Where the Insert panel puts its nodes: at the range selection, else at
// the editor's last selection, else at the end of the last page (never
// after it, outside every page).
import {
  $createParagraphNode,
  $getPreviousSelection,
  $getRoot,
  $getSelection,
  $isParagraphNode,
  $isRangeSelection,
  $setSelection,
  type LexicalEditor,
} from "lexical";

import { $isPageNode } from "../nodes/PageNode";
import type { Insertion } from "../toolbar/insertCatalogue";
import { toolUpdate } from "../toolbar/toolUpdate";

function $placeCaret(): boolean {
  const selection = $getSelection();
  if ($isRangeSelection(selection)) return true;
  const previous = $getPreviousSelection();
  if ($isRangeSelection(previous) && previous.anchor.getNode().isAttached() && previous.focus.getNode().isAttached()) {
    $setSelection(previous.clone());
    return true;
  }
  const lastPage = $getRoot().getChildren().filter($isPageNode).pop();
  if (!lastPage) return false;
  const last = lastPage.getLastChild();
  if ($isParagraphNode(last)) last.selectEnd();
  else {
    const paragraph = $createParagraphNode();
    lastPage.append(paragraph);
    paragraph.selectEnd();
  }
  return true;
}

/** Inserts the nodes where the panel puts them, in one update. */
export function insertFromPanel(editor: LexicalEditor, build: () => Insertion): void {
  toolUpdate(editor, () => {
    if (!$placeCaret()) return;
    const selection = $getSelection();
    if (!$isRangeSelection(selection)) return;
    const { nodes, caretIn } = build();
    selection.insertNodes(nodes);
    caretIn?.selectStart();
  }, true);
}
