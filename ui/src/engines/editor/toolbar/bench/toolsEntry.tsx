// What the editing tools' Chromium benchmark loads into its page: the
// editor's core (its plugins and content, as the shell mounts them) with
// or without the slash menu, the floating toolbar and a side panel, a
// plain contenteditable of the same text, and the documents.
import { LexicalComposer } from "@lexical/react/LexicalComposer";
import { createRoot } from "react-dom/client";

import { pagesOf } from "../../bench/corpus";
import { SidePanelBody } from "../../panels/SidePanel";
import type { PanelId } from "../../panels/panels";
import { editorConfig } from "../../shell/editorConfig";
import { EditorContent, EditorPlugins } from "../../shell/EditorPlugins";
import { FloatingToolbar } from "../FloatingToolbar";
import { SlashMenu } from "../SlashMenu";
import "../../shell/shell.css";
import "../../editor.css";
import "../../../../styles/index.css";

export { pagesOf };

/** The document with `word` put before the first `perPage` runs of text on every page. */
export function withWord(json: string, word: string, perPage: number): string {
  const doc = JSON.parse(json);
  for (const page of doc.root.children) {
    let left = perPage;
    const walk = (node: { type: string; text?: string; children?: unknown[] }) => {
      if (left === 0) return;
      if (node.type === "text" && typeof node.text === "string") {
        node.text = `${word} ${node.text}`;
        left -= 1;
        return;
      }
      for (const child of node.children ?? []) walk(child as typeof node);
    };
    walk(page);
  }
  return JSON.stringify(doc);
}

export interface MountOptions {
  tools: boolean;
  panel: PanelId | null;
}

export function mountEditor(container: HTMLElement, json: string, { tools, panel }: MountOptions): void {
  createRoot(container).render(
    <LexicalComposer initialConfig={editorConfig(json)}>
      <div className="lumrae-editor" style={{ height: "100vh" }}>
        <div className="lumrae-grid" style={{ gridTemplateColumns: panel ? "minmax(0, 1fr) 320px" : "minmax(0, 1fr)" }}>
          <div className="lumrae-canvas">
            <EditorContent />
          </div>
          {tools && panel ? (
            <aside className="lumrae-sidebar">
              <div className="lumrae-panel-body">
                <SidePanelBody activePanel={panel} />
              </div>
            </aside>
          ) : null}
        </div>
      </div>
      <EditorPlugins />
      {tools ? (
        <>
          <SlashMenu />
          <FloatingToolbar />
        </>
      ) : null}
    </LexicalComposer>,
  );
}

/** A plain editable element holding the same paragraphs. */
export function mountPlain(container: HTMLElement, json: string): void {
  const doc = JSON.parse(json);
  const el = document.createElement("div");
  el.contentEditable = "true";
  el.className = "plain-editable";
  el.style.cssText = "width: 672px; margin: 0 auto; padding: 64px 72px; font-size: 15px; line-height: 1.7; outline: none; background: #fff; color: #191c21;";
  const textOf = (n: { text?: string; children?: unknown[] }): string => (n.text ?? "") + (n.children ?? []).map((c) => textOf(c as typeof n)).join("");
  for (const page of doc.root.children) {
    for (const block of page.children ?? []) {
      const p = document.createElement("p");
      p.textContent = textOf(block);
      el.appendChild(p);
    }
  }
  container.appendChild(el);
}
