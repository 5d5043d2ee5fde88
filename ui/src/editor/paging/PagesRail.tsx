// The pages as thumbnails, with add, duplicate and delete.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { $getRoot } from "lexical";

import { pageDimensions, type PageSettings } from "../format/page";
import { $isPageNode } from "../nodes/PageNode";
import { addPage, deletePage, duplicatePage } from "./pageCommands";
import { useEditorRead } from "./usePagesState";
import "./paging.css";

export const THUMB_WIDTH = 156;
const FIRST_LINE_CHARS = 40;

export interface PageEntry {
  key: string;
  number: number;
  page: PageSettings;
  firstLine: string;
}

export function firstLineOf(texts: string[]): string {
  const line = texts.map((t) => t.trim()).find((t) => t !== "");
  if (line === undefined) return "(empty)";
  return line.length > FIRST_LINE_CHARS ? `${line.slice(0, FIRST_LINE_CHARS)}…` : line;
}

export function $pageEntries(): PageEntry[] {
  return $getRoot()
    .getChildren()
    .filter($isPageNode)
    .map((node, i) => ({
      key: node.getKey(),
      number: i + 1,
      page: node.getPage(),
      firstLine: firstLineOf(node.getChildren().map((c) => c.getTextContent())),
    }));
}

function Thumbnail({ entry }: { entry: PageEntry }) {
  const { width, height } = pageDimensions(entry.page);
  const scale = THUMB_WIDTH / width;
  return (
    <div
      className="pages-rail__thumb"
      style={{ height: (THUMB_WIDTH * height) / width, background: entry.page.background ?? "var(--surface-elevated)" }}
    >
      <div
        className="pages-rail__line"
        style={{
          top: entry.page.margins.top * scale,
          left: entry.page.margins.left * scale,
          width: (width - entry.page.margins.left - entry.page.margins.right),
          transform: `scale(${scale})`,
        }}
      >
        {entry.firstLine}
      </div>
    </div>
  );
}

export function PagesRail() {
  const [editor] = useLexicalComposerContext();
  const entries = useEditorRead($pageEntries);
  const show = (key: string) => editor.getElementByKey(key)?.scrollIntoView({ behavior: "smooth", block: "start" });
  return (
    <nav className="pages-rail" aria-label="Pages">
      <div className="pages-rail__label">{`Pages (${entries.length})`}</div>
      <ol className="pages-rail__list">
        {entries.map((entry) => (
          <li key={entry.key} className="pages-rail__entry">
            <button type="button" className="pages-rail__show" aria-label={`Page ${entry.number}`} onClick={() => show(entry.key)}>
              <Thumbnail entry={entry} />
            </button>
            <div className="pages-rail__row">
              <span>Page {entry.number}</span>
              <button type="button" className="pages-rail__tool" title="Duplicate page" aria-label="Duplicate page" onClick={() => duplicatePage(editor, entry.key)}>
                ⎘
              </button>
              <button type="button" className="pages-rail__tool" title="Delete page" aria-label="Delete page" onClick={() => deletePage(editor, entry.key)}>
                ✕
              </button>
            </div>
          </li>
        ))}
      </ol>
      <button type="button" className="pages-rail__add" title="Add new page" onClick={() => addPage(editor)}>
        + Add page
      </button>
    </nav>
  );
}
