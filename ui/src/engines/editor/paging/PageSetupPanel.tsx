// The settings of the page in focus: size, orientation, margins, background,
// and header and footer text (for that page or for every page).
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { $getNodeByKey, $getRoot, type LexicalEditor } from "lexical";
import { useEffect, useState } from "react";

import { pageDimensions, type PageMargins, type PageSettings } from "../format/page";
import { $isPageNode } from "../nodes/PageNode";
import { $pageInFocus } from "./pageCommands";
import { useEditorRead } from "./usePagesState";
import "./paging.css";

const SIZES: [string, string][] = [
  ["letter", "Letter (8.5×11)"],
  ["a4", "A4"],
  ["legal", "Legal"],
  ["tabloid", "Tabloid"],
  ["a3", "A3"],
];
const MARGINS: [keyof PageMargins, string][] = [
  ["top", "Top"],
  ["right", "Right"],
  ["bottom", "Bottom"],
  ["left", "Left"],
];

/** A margin field's value: never negative, 0 when not a number. */
export function marginValue(text: string): number {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? Math.max(0, n) : 0;
}

function $focusedPage(): { key: string; page: PageSettings } | null {
  const node = $pageInFocus() ?? $getRoot().getChildren().find($isPageNode) ?? null;
  return node ? { key: node.getKey(), page: node.getPage() } : null;
}

export function setPageSettings(editor: LexicalEditor, key: string, patch: Partial<PageSettings>): void {
  editor.update(() => {
    const node = $getNodeByKey(key);
    if ($isPageNode(node)) node.setPage(patch);
  });
}

export function setHeaderFooter(editor: LexicalEditor, key: string, patch: Pick<Partial<PageSettings>, "headerText" | "footerText">, allPages: boolean): void {
  editor.update(() => {
    const pages = allPages ? $getRoot().getChildren().filter($isPageNode) : [$getNodeByKey(key)].filter($isPageNode);
    for (const page of pages) page.setPage(patch);
  });
}

type Focused = ReturnType<typeof $focusedPage>;
const sameFocus = (a: Focused, b: Focused) =>
  a === b || (a !== null && b !== null && a.key === b.key && (a.page === b.page || JSON.stringify(a.page) === JSON.stringify(b.page)));

export function PageSetupPanel() {
  const [editor] = useLexicalComposerContext();
  const focused = useEditorRead($focusedPage, sameFocus);
  const [allPages, setAllPages] = useState(true);
  const [header, setHeader] = useState("");
  const [footer, setFooter] = useState("");
  const key = focused?.key ?? null;
  const storedHeader = focused?.page.headerText ?? "";
  const storedFooter = focused?.page.footerText ?? "";
  // The fields keep what is typed (the page takes it a moment later, and a
  // field drawn from the page meanwhile would lose the caret), and take the
  // page's text when another page comes into focus or the text changes
  // from elsewhere: an undo or a redo. While typing the two are the same.
  useEffect(() => setHeader(storedHeader), [key, storedHeader]);
  useEffect(() => setFooter(storedFooter), [key, storedFooter]);

  if (!focused) return <div className="page-setup">No page in focus.</div>;
  const { page } = focused;
  const set = (patch: Partial<PageSettings>) => setPageSettings(editor, focused.key, patch);
  const { width, height } = pageDimensions(page);
  const headerFooter = (field: "headerText" | "footerText", text: string) =>
    setHeaderFooter(editor, focused.key, { [field]: text === "" ? null : text }, allPages);

  return (
    <div className="page-setup">
      <h3>Page setup</h3>
      <label>
        Size
        <select value={page.size} onChange={(e) => set({ size: e.target.value })}>
          {SIZES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <div role="group" aria-label="Orientation">
        Orientation{" "}
        {(["portrait", "landscape"] as const).map((o) => (
          <button key={o} type="button" className="page-setup__choice" aria-pressed={page.orientation === o} onClick={() => set({ orientation: o })}>
            {o === "portrait" ? "Portrait" : "Landscape"}
          </button>
        ))}
      </div>
      <div className="page-setup__dims">
        {width} × {height} px
      </div>
      <h3>Margins (px)</h3>
      <div className="page-setup__margins">
        {MARGINS.map(([side, label]) => (
          <label key={side}>
            {label}
            <input type="number" min={0} value={page.margins[side]} onChange={(e) => set({ margins: { [side]: marginValue(e.target.value) } as unknown as PageMargins })} />
          </label>
        ))}
      </div>
      <h3>Background</h3>
      <label>
        Background colour
        <input type="color" value={page.background ?? "#ffffff"} onChange={(e) => set({ background: e.target.value })} />
      </label>
      {page.background !== null && (
        <button type="button" onClick={() => set({ background: null })}>
          Clear background
        </button>
      )}
      <h3>Header &amp; footer</h3>
      <input
        type="text"
        aria-label="Header text"
        placeholder="Header text…"
        value={header}
        onChange={(e) => {
          setHeader(e.target.value);
          headerFooter("headerText", e.target.value);
        }}
      />
      <input
        type="text"
        aria-label="Footer text"
        placeholder="Footer text…"
        value={footer}
        onChange={(e) => {
          setFooter(e.target.value);
          headerFooter("footerText", e.target.value);
        }}
      />
      <label className="page-setup__check">
        <input type="checkbox" checked={allPages} onChange={(e) => setAllPages(e.target.checked)} />
        Apply to all pages
      </label>
    </div>
  );
}
