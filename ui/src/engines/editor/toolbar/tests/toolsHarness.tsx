// An editor over a stored document with the given tools mounted inside it,
// and helpers to place the caret, read the stored tree and press keys.
import { LexicalComposer } from "@lexical/react/LexicalComposer";
import { ContentEditable } from "@lexical/react/LexicalContentEditable";
import { LexicalErrorBoundary } from "@lexical/react/LexicalErrorBoundary";
import { HistoryPlugin } from "@lexical/react/LexicalHistoryPlugin";
import { LinkPlugin } from "@lexical/react/LexicalLinkPlugin";
import { ListPlugin } from "@lexical/react/LexicalListPlugin";
import { RichTextPlugin } from "@lexical/react/LexicalRichTextPlugin";
import { act, render } from "@testing-library/react";
import { $createRangeSelection, $getRoot, $setSelection, type LexicalEditor, type TextNode } from "lexical";
import type { ReactNode } from "react";

import { BlockView } from "../../blocks/BlockView";
import { isSafeLinkUrl } from "../../format/links";
import { EDITOR_NODES } from "../../editorNodes";
import { setBlockRenderer } from "../../nodes/render";
import { SafetyPlugin } from "../../SafetyPlugin";

setBlockRenderer(BlockView);

// jsdom lays nothing out; the editor and the tools ask ranges for boxes.
for (const name of ["getBoundingClientRect", "getClientRects"] as const) {
  if (typeof Range !== "undefined" && !(name in Range.prototype)) {
    Object.defineProperty(Range.prototype, name, {
      configurable: true,
      value: name === "getBoundingClientRect" ? () => new DOMRect() : () => [],
    });
  }
}

export type Stored = { type: string; text?: string; tag?: string; format?: number | string; style?: string; url?: string; payload?: Record<string, unknown>; children?: Stored[]; [k: string]: unknown };

const element = (type: string, children: unknown[], extra: Record<string, unknown> = {}) => ({
  type, version: 1, format: "", indent: 0, direction: "ltr", ...extra, children,
});
export const text = (t: string, format = 0, style = "") => ({ type: "text", version: 1, text: t, format, mode: "normal", style, detail: 0 });
export const paragraph = (...children: unknown[]) =>
  element("paragraph", children.map((c) => (typeof c === "string" ? text(c) : c)), { textFormat: 0, textStyle: "" });
export const heading = (tag: string, t: string) => element("heading", [text(t)], { tag });
export const quote = (...children: unknown[]) => element("quote", children);
export const link = (url: string, ...children: unknown[]) => element("link", children.map((c) => (typeof c === "string" ? text(c) : c)), { url, rel: null, target: null, title: null });
export const columns = (...items: unknown[][]) => element("column", items.map((kids) => element("column-item", kids)), { columns: items.length });
export const page = (...children: unknown[]) => element("page", children, { page: {} });
export const docJson = (...pages: unknown[]) => JSON.stringify({ root: element("root", pages) });

export function mountTools(json: string, tools: ReactNode): { editor: LexicalEditor; root: HTMLElement } {
  let editor: LexicalEditor | null = null;
  render(
    <LexicalComposer
      initialConfig={{
        namespace: "tools-test",
        nodes: EDITOR_NODES,
        editorState: json,
        onError: (e: Error) => {
          throw e;
        },
      }}
    >
      <RichTextPlugin contentEditable={<ContentEditable className="editor-content" aria-label="Document" />} ErrorBoundary={LexicalErrorBoundary} />
      <HistoryPlugin />
      <ListPlugin />
      <LinkPlugin validateUrl={isSafeLinkUrl} />
      <SafetyPlugin />
      {tools}
    </LexicalComposer>,
  );
  const root = document.querySelector(".editor-content") as HTMLElement & { __lexicalEditor: LexicalEditor };
  editor = root.__lexicalEditor;
  return { editor, root };
}

export function textKey(editor: LexicalEditor, t: string): string {
  return editor.getEditorState().read(() => {
    const node = $getRoot().getAllTextNodes().find((n: TextNode) => n.getTextContent() === t);
    if (!node) throw new Error(`no text "${t}"`);
    return node.getKey();
  });
}

/** Selects from (text, offset) to (text, offset); one point gives a caret. */
export function selectText(editor: LexicalEditor, anchor: [string, number], focus: [string, number] = anchor): void {
  const a = textKey(editor, anchor[0]);
  const f = textKey(editor, focus[0]);
  act(() => {
    editor.update(() => {
      const s = $createRangeSelection();
      s.anchor.set(a, anchor[1], "text");
      s.focus.set(f, focus[1], "text");
      $setSelection(s);
    }, { discrete: true });
  });
}

/** The stored children of every page, one list per page (root children outside pages as themselves). */
export function storedPages(editor: LexicalEditor): Stored[][] {
  const root = editor.getEditorState().toJSON().root as unknown as Stored;
  return (root.children ?? []).map((c) => (c.type === "page" ? (c.children ?? []) : [c]));
}

/** Types and texts of the first page's children, for compact comparisons. */
export function outline(editor: LexicalEditor, pageIndex = 0): string[] {
  return storedPages(editor)[pageIndex].map((c) => {
    const t = (n: Stored): string => (n.text ?? "") + (n.children ?? []).map(t).join("");
    const body = t(c);
    const kind = c.type === "heading" ? String(c.tag) : c.type === "list" ? `list:${String(c.listType)}` : c.type;
    return body === "" ? kind : `${kind}:${body}`;
  });
}

export function pressKey(target: HTMLElement, key: string, init: KeyboardEventInit = {}): void {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init }));
  });
}
