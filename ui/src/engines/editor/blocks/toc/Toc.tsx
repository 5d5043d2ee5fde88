// The live table of contents: the document's first three heading levels,
// each a link that scrolls to its heading, updated as the document changes.
import { $isHeadingNode, type HeadingNode } from "@lexical/rich-text";
import { $dfs } from "@lexical/utils";
import { $getNodeByKey, type LexicalEditor, type UpdateListenerPayload } from "lexical";
import { useEffect, useState } from "react";

import type { BlockViewProps } from "../views";

interface Entry {
  key: string;
  tag: string;
  text: string;
}

const INDENT: Record<string, number> = { h1: 0, h2: 12, h3: 24 };

function readHeadings(editor: LexicalEditor): Entry[] {
  return editor.getEditorState().read(() =>
    $dfs()
      .map(({ node }) => node)
      .filter((n): n is HeadingNode => $isHeadingNode(n))
      .filter((h) => h.getTag() in INDENT && h.getTextContent().trim() !== "")
      .map((h) => ({ key: h.getKey(), tag: h.getTag(), text: h.getTextContent() })),
  );
}

const sameEntries = (a: Entry[], b: Entry[]) =>
  a.length === b.length && a.every((e, i) => e.key === b[i].key && e.tag === b[i].tag && e.text === b[i].text);

/**
 * Whether an update may have changed the headings. Typing changes text and
 * marks the blocks around it; it changes a heading only when one of them is
 * a heading. Blocks added, removed or moved, and a document put back whole,
 * are read again; a caret move changes nothing.
 */
export function headingsMayHaveChanged({ dirtyElements, dirtyLeaves, editorState }: Pick<UpdateListenerPayload, "dirtyElements" | "dirtyLeaves" | "editorState">): boolean {
  if (dirtyLeaves.size === 0) return dirtyElements.size > 0;
  return editorState.read(() => {
    // The root counts as changed itself at every change (the editor's own rule); a block it gains or loses is marked too.
    for (const [key, itself] of dirtyElements) if ((itself && key !== "root") || $isHeadingNode($getNodeByKey(key))) return true;
    return false;
  });
}

export function Toc({ editor }: BlockViewProps) {
  const [entries, setEntries] = useState<Entry[]>(() => readHeadings(editor));
  useEffect(
    () =>
      editor.registerUpdateListener((update) => {
        if (!headingsMayHaveChanged(update)) return;
        const next = readHeadings(editor);
        setEntries((old) => (sameEntries(old, next) ? old : next));
      }),
    [editor],
  );
  if (entries.length === 0) {
    return <div className="editor-toc editor-toc--empty">Table of contents — add a heading to populate.</div>;
  }
  return (
    <nav className="editor-toc" aria-label="Table of contents">
      <div className="editor-toc__title">On this page</div>
      {entries.map((e) => (
        <a
          key={e.key}
          href={`#${e.key}`}
          className="editor-toc__entry"
          style={{ paddingLeft: INDENT[e.tag], fontWeight: e.tag === "h1" ? 600 : undefined }}
          onClick={(ev) => {
            ev.preventDefault();
            editor.getElementByKey(e.key)?.scrollIntoView({ behavior: "smooth", block: "start" });
          }}
        >
          {e.text}
        </a>
      ))}
    </nav>
  );
}
