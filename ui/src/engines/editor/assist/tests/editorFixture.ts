// A document editor over stored JSON, with helpers to find text nodes and
// select in them, and the stored children of the root after changes.
import { $createRangeSelection, $getRoot, $setSelection, createEditor, type LexicalEditor, type TextNode } from "lexical";

import { EDITOR_NODES } from "../../editorNodes";
import { storedParagraph } from "../../tests/fixtures/blockDoc";

export { storedParagraph };

const element = (type: string, children: unknown[], extra: Record<string, unknown> = {}) => ({
  type, version: 1, format: "", indent: 0, direction: "ltr", ...extra, children,
});

export const storedPage = (...children: unknown[]) => element("page", children, { page: {} });

export const storedDoc = (...rootChildren: unknown[]) => JSON.stringify({ root: element("root", rootChildren) });

/** An editor holding the document; with `attach`, drawn into a focusable element in the page. */
export function editorOf(json: string, attach = false): LexicalEditor {
  const editor = createEditor({ namespace: "test", nodes: EDITOR_NODES, onError: (e) => { throw e; } });
  if (attach) {
    const root = document.createElement("div");
    root.contentEditable = "true";
    root.tabIndex = 0;
    document.body.appendChild(root);
    editor.setRootElement(root);
  }
  editor.setEditorState(editor.parseEditorState(json));
  return editor;
}

export function textNodeKey(editor: LexicalEditor, text: string): string {
  return editor.getEditorState().read(() => {
    const node = $getRoot().getAllTextNodes().find((n: TextNode) => n.getTextContent() === text);
    if (!node) throw new Error(`no text node "${text}"`);
    return node.getKey();
  });
}

/** Selects from (anchor text, offset) to (focus text, offset). */
export function select(editor: LexicalEditor, anchor: [string, number], focus: [string, number] = anchor): void {
  const anchorKey = textNodeKey(editor, anchor[0]);
  const focusKey = textNodeKey(editor, focus[0]);
  editor.update(
    () => {
      const selection = $createRangeSelection();
      selection.anchor.set(anchorKey, anchor[1], "text");
      selection.focus.set(focusKey, focus[1], "text");
      $setSelection(selection);
    },
    { discrete: true },
  );
}

export function clearSelection(editor: LexicalEditor): void {
  editor.update(() => $setSelection(null), { discrete: true });
}

export type StoredNode = { type: string; text?: string; payload?: Record<string, unknown>; children?: StoredNode[] };

export function rootChildren(editor: LexicalEditor): StoredNode[] {
  return editor.getEditorState().toJSON().root.children as unknown as StoredNode[];
}

/** Each block's text, one line per paragraph, for compact comparisons. */
export function paragraphTexts(editor: LexicalEditor): string[] {
  return editor.getEditorState().read(() =>
    $getRoot()
      .getAllTextNodes()
      .map((n) => n.getParentOrThrow())
      .filter((p, i, all) => all.indexOf(p) === i)
      .map((p) => p.getTextContent()),
  );
}
