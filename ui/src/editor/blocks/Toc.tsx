import { $isHeadingNode, type HeadingNode } from "@lexical/rich-text";
import { $dfs } from "@lexical/utils";
import type { LexicalEditor } from "lexical";
import { useEffect, useState } from "react";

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

export function Toc({ editor }: { editor: LexicalEditor }) {
  const [entries, setEntries] = useState<Entry[]>(() => readHeadings(editor));
  useEffect(() => editor.registerUpdateListener(() => setEntries(readHeadings(editor))), [editor]);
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
