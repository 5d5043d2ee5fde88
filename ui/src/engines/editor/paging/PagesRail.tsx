// The pages as thumbnails, with add, duplicate and delete.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { $getRoot, type LexicalNode } from "lexical";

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

export function firstLineOf(texts: Iterable<string>): string {
  let line: string | undefined;
  for (const text of texts) {
    const trimmed = text.trim();
    if (trimmed !== "") {
      line = trimmed;
      break;
    }
  }
  if (line === undefined) return "(empty)";
  return line.length > FIRST_LINE_CHARS ? `${line.slice(0, FIRST_LINE_CHARS)}…` : line;
}

// Each block's text, read only as far as the first line needs: a key
// press reads a page's first blocks, never the whole document.
function* textsOf(nodes: LexicalNode[]): Generator<string> {
  for (const node of nodes) yield node.getTextContent();
}

const sameEntry = (a: PageEntry, b: PageEntry) =>
  a.key === b.key && a.number === b.number && a.firstLine === b.firstLine && (a.page === b.page || JSON.stringify(a.page) === JSON.stringify(b.page));
const sameEntries = (a: PageEntry[], b: PageEntry[]) => a.length === b.length && a.every((entry, i) => sameEntry(entry, b[i]));

export function $pageEntries(): PageEntry[] {
  return $getRoot()
    .getChildren()
    .filter($isPageNode)
    .map((node, i) => ({
      key: node.getKey(),
      number: i + 1,
      page: node.getPage(),
      firstLine: firstLineOf(textsOf(node.getChildren())),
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
  const entries = useEditorRead($pageEntries, sameEntries);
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
