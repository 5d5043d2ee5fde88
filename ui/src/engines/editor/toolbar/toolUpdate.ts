// An editor update made from a tool (the toolbar, a popup, a side panel).
// While the focus is outside the text, the window's selection is not moved
// to follow the editor's: in the webview that would pull the focus into the
// text, away from the control the user is on. Going back to the text
// restores the editor's selection (see focusEditor).
import { $addUpdateTag, SKIP_DOM_SELECTION_TAG, SKIP_SCROLL_INTO_VIEW_TAG, type LexicalEditor } from "lexical";

export function toolUpdate(editor: LexicalEditor, change: () => void, discrete = false): void {
  editor.update(() => {
    const root = editor.getRootElement();
    if (!root || !root.contains(document.activeElement)) {
      $addUpdateTag(SKIP_DOM_SELECTION_TAG);
      $addUpdateTag(SKIP_SCROLL_INTO_VIEW_TAG);
    }
    change();
  }, discrete ? { discrete: true } : undefined);
}
