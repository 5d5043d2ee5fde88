// What the editor shell shares with the tools mounted in it (the slash
// menu, the floating toolbar, the side panels): the editor, the zoom, the
// open panel and the settings of the page in focus.
import type { LexicalEditor } from "lexical";
import { createContext, useContext } from "react";

import type { PageSettings } from "../format/page";
import type { ZoomApi } from "./ZoomProvider";
import type { PanelId } from "../panels/panels";

export interface EditorShellValue {
  editor: LexicalEditor;
  zoom: ZoomApi;
  activePanel: PanelId | null;
  /** Opens the panel, or closes it when it is the open one. */
  selectPanel(id: PanelId): void;
  openPanel(id: PanelId): void;
  closePanel(): void;
  /** The page holding the selection (else the first page), or null without pages. */
  page: { key: string; settings: PageSettings } | null;
  /** Changes the settings of the page in focus (margins merge into the current ones). */
  setPage(patch: Partial<PageSettings>): void;
}

export const EditorShellContext = createContext<EditorShellValue | null>(null);

export function useEditorShell(): EditorShellValue {
  const shell = useContext(EditorShellContext);
  if (!shell) throw new Error("useEditorShell must be used inside <DocumentEditor>");
  return shell;
}
