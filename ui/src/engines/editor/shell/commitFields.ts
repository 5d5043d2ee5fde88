// Fields inside blocks (a to-do's text, a toggle's details, an equation,
// a canvas text box) write to the document when they lose the focus. Before
// the document is taken for a save, a reload or an export, the field being
// typed in is asked to do so.
import type { LexicalEditor } from "lexical";

const FIELD = "input, textarea, select, [contenteditable]";

export function commitOpenFields(editor: LexicalEditor, doc: Document | undefined = typeof document === "undefined" ? undefined : document): void {
  const root = editor.getRootElement();
  const active = doc?.activeElement;
  if (!root || !(active instanceof HTMLElement) || active === root || !root.contains(active)) return;
  if (active.matches(FIELD)) active.blur();
}
