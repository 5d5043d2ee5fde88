// Gives the focus back to the text, with the editor's own selection: the
// root takes the focus first, as the webview does not always move it with
// the selection.
import type { LexicalEditor } from "lexical";

export function focusEditor(editor: LexicalEditor): void {
  editor.getRootElement()?.focus({ preventScroll: true });
  editor.focus();
}
