// Whether this editor can build a stored state: a node type it does not
// know (a newer version's block, say) cannot be opened, and the page must
// then not save over the document.
import { createEditor } from "lexical";

import { EDITOR_NODES } from "./editorNodes";

export function openError(state: string): string | null {
  let failure: string | null = null;
  const note = (err: unknown) => {
    failure ??= err instanceof Error ? err.message : String(err);
  };
  const editor = createEditor({ nodes: EDITOR_NODES, onError: note });
  try {
    editor.parseEditorState(state);
  } catch (err) {
    note(err);
  }
  return failure;
}
