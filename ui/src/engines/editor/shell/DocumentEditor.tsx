// The frame a document is edited in: one editor instance with its plugins,
// the zoom, the top bar, and the grid of the pages rail, the canvas with the
// zoomed pages and the side panel.
import { LexicalComposer } from "@lexical/react/LexicalComposer";
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { $getNodeByKey, $getRoot, type LexicalEditor } from "lexical";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";

import { DocumentAskAi } from "../assist";
import type { PageSettings } from "../format/page";
import { $isPageNode } from "../nodes/PageNode";
import { ChangeReporter, type ChangeReporterHandle } from "./ChangeReporter";
import { $pageInFocus } from "../paging/pageCommands";
import { PagesRail } from "../paging/PagesRail";
import type { EditorChrome } from "./chrome";
import { commitOpenFields } from "./commitFields";
import { EditorCanvas } from "./EditorCanvas";
import { editorConfig } from "./editorConfig";
import { EditorContent, EditorPlugins } from "./EditorPlugins";
import { EditorShellContext, type EditorShellValue } from "./EditorShellContext";
import { EditorTopBar } from "./EditorTopBar";
import type { PanelId } from "../panels/panels";
import { FloatingToolbar, SidePanel, SlashMenu } from "./slots";
import { ZoomProvider, useZoom } from "./ZoomProvider";
// The blocks' drawers and frames are styled there.
import "../../../styles/docs.css";
import "./shell.css";
import "../editor.css";

/** What the page may ask of the editor it shows. */
export interface EditorHandle {
  editor: LexicalEditor;
  /** Commits fields being typed in and reports the newest state at once. */
  flushChanges(): void;
}

export interface DocumentEditorProps {
  initialState: string | null;
  onChange: (json: string) => void;
  showSidebar?: boolean;
  showRail?: boolean;
  chrome?: EditorChrome | null;
  /** Receives the editor's handle while it is shown (null after). */
  onEditor?: (handle: EditorHandle | null) => void;
}

type FocusedPage = EditorShellValue["page"];

function $focusedPage(): FocusedPage {
  const node = $pageInFocus() ?? $getRoot().getChildren().find($isPageNode) ?? null;
  return node ? { key: node.getKey(), settings: node.getPage() } : null;
}

const samePage = (a: FocusedPage, b: FocusedPage) =>
  a === b || (a !== null && b !== null && a.key === b.key && JSON.stringify(a.settings) === JSON.stringify(b.settings));

// The page in focus, changed only when it or its settings change, so the
// tools that read the shell are not drawn again at every key.
function useFocusedPage(editor: LexicalEditor): FocusedPage {
  const [page, setPage] = useState<FocusedPage>(() => editor.getEditorState().read($focusedPage));
  useEffect(
    () =>
      editor.registerUpdateListener(({ editorState }) => {
        const next = editorState.read($focusedPage);
        setPage((old) => (samePage(old, next) ? old : next));
      }),
    [editor],
  );
  return page;
}

// The orientation of the first page as it is now (slides are offered for landscape documents).
type Orientation = "portrait" | "landscape";

function useFirstPageOrientation(editor: LexicalEditor): Orientation | undefined {
  const read = (): Orientation | undefined =>
    editor.getEditorState().read(() => {
      const first = $getRoot().getChildren().find($isPageNode);
      return first ? (first.getPage().orientation === "landscape" ? "landscape" : "portrait") : undefined;
    });
  const [orientation, setOrientation] = useState(read);
  useEffect(() => editor.registerUpdateListener(() => setOrientation(read())), [editor]);
  return orientation;
}

function ShellFrame({
  chrome,
  showSidebar,
  showRail,
  onEditor,
  reporter,
  children,
}: {
  chrome: EditorChrome | null;
  showSidebar: boolean;
  showRail: boolean;
  onEditor?: (handle: EditorHandle | null) => void;
  reporter: { current: ChangeReporterHandle | null };
  children: ReactNode;
}) {
  const [editor] = useLexicalComposerContext();
  const zoom = useZoom();
  const [railOpen, setRailOpen] = useState(showRail);
  const [activePanel, setActivePanel] = useState<PanelId | null>(showSidebar ? "insert" : null);
  const focused = useFocusedPage(editor);
  const orientation = useFirstPageOrientation(editor);

  const selectPanel = useCallback((id: PanelId) => setActivePanel((open) => (open === id ? null : id)), []);
  const openPanel = useCallback((id: PanelId) => setActivePanel(id), []);
  const closePanel = useCallback(() => setActivePanel(null), []);
  const focusedKey = focused?.key ?? null;
  const setPage = useCallback(
    (patch: Partial<PageSettings>) => {
      if (focusedKey === null) return;
      editor.update(() => {
        const node = $getNodeByKey(focusedKey);
        if ($isPageNode(node)) node.setPage(patch);
      });
    },
    [editor, focusedKey],
  );
  const shell = useMemo<EditorShellValue>(
    () => ({ editor, zoom, activePanel, selectPanel, openPanel, closePanel, page: focused, setPage }),
    [editor, zoom, activePanel, selectPanel, openPanel, closePanel, focused, setPage],
  );

  useEffect(() => {
    if (!onEditor) return;
    onEditor({
      editor,
      flushChanges() {
        commitOpenFields(editor);
        if (reporter.current) reporter.current.flush();
      },
    });
    return () => onEditor(null);
  }, [editor, onEditor, reporter]);

  const columns = [railOpen ? "168px" : null, "minmax(0, 1fr)", activePanel !== null ? "320px" : null].filter(Boolean).join(" ");
  return (
    <EditorShellContext.Provider value={shell}>
      <div className="lumrae-editor">
        <EditorTopBar
          chrome={chrome}
          railOpen={railOpen}
          onToggleRail={() => setRailOpen((open) => !open)}
          activePanel={activePanel}
          onSelectPanel={selectPanel}
          orientation={orientation}
        />
        <div className="lumrae-grid" style={{ gridTemplateColumns: columns }}>
          {railOpen && <PagesRail />}
          <EditorCanvas panelOpen={activePanel !== null}>
            <EditorContent />
          </EditorCanvas>
          {activePanel !== null && <SidePanel activePanel={activePanel} onClose={closePanel} />}
        </div>
      </div>
      <SlashMenu />
      <FloatingToolbar />
      {children}
    </EditorShellContext.Provider>
  );
}

export function DocumentEditor({ initialState, onChange, showSidebar = true, showRail = false, chrome = null, onEditor }: DocumentEditorProps) {
  // The editor is made once per instance: later states come from editing,
  // a reload makes a new instance.
  const [config] = useState(() => editorConfig(initialState));
  const reporter = useRef<ChangeReporterHandle | null>(null);
  const documentId = chrome?.documentId ?? null;
  return (
    <LexicalComposer initialConfig={config}>
      <ZoomProvider initialZoom={chrome?.orientation === "landscape" ? 1 : 0.9}>
        <ShellFrame chrome={chrome} showSidebar={showSidebar} showRail={showRail} onEditor={onEditor} reporter={reporter}>
          <EditorPlugins />
          {documentId !== null && <AskAi documentId={documentId} title={chrome?.title ?? ""} />}
          <ChangeReporter onChange={onChange} handleRef={reporter} />
        </ShellFrame>
      </ZoomProvider>
    </LexicalComposer>
  );
}

function AskAi({ documentId, title }: { documentId: string; title: string }) {
  const [editor] = useLexicalComposerContext();
  return <DocumentAskAi editor={editor} documentId={documentId} title={title} />;
}
