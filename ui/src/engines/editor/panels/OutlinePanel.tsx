// The Outline panel: each page's headings, read again after an editor
// update that touched a heading or a page's blocks (only where it changed
// pages); a click scrolls the heading to the top of the view.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { useMemo } from "react";

import { useEditorRead } from "../paging/usePagesState";
import { outlineMayChange, outlineReader } from "./outline";

export const OUTLINE_EMPTY =
  "Add headings to this document to build its outline. Use the Format panel or the floating toolbar when text is selected.";

export function OutlinePanel() {
  const [editor] = useLexicalComposerContext();
  // One reader per panel; an update that touched no heading is not read, and one that changed none answers the same outline, which draws nothing new.
  const read = useMemo(() => outlineReader(), []);
  const outline = useEditorRead(read, undefined, outlineMayChange);
  const pages = useMemo(() => outline.filter((p) => p.headings.length > 0), [outline]);
  if (pages.length === 0) return <p className="lumrae-outline-empty">{OUTLINE_EMPTY}</p>;
  return (
    <nav aria-label="Document outline">
      {pages.map((p) => (
        <section key={p.page} className="lumrae-outline-page">
          <span className="lumrae-panel-label">Page {p.page}</span>
          {p.headings.map((h) => (
            <button
              key={h.key}
              type="button"
              className="lumrae-outline-item"
              data-level={h.level}
              title={h.text || "Untitled section"}
              onClick={() => editor.getElementByKey(h.key)?.scrollIntoView({ behavior: "smooth", block: "start" })}
            >
              {h.text || "Untitled section"}
            </button>
          ))}
        </section>
      ))}
    </nav>
  );
}
