// Connects a document editor to the shell's side chat: the panel's texts,
// the context sent with each question and the selection text actions.
import { $getRoot, $getSelection, type LexicalEditor } from "lexical";
import { useEffect, useRef } from "react";

import { useShellChat, useShellChatConfig } from "../../../services/shellChat";
import { ASK_AI_TEXTS, askAiContext, askAiContextLabel, titleOrUntitled, type AskAiDocument } from "./askAiTexts";
import { $readSavedSelection, type SavedSelection } from "./selectionText";
import { applyTextActionTo } from "./textAction";

export interface DocumentAskAiProps {
  editor: LexicalEditor;
  documentId: string;
  title: string;
}

function focusInEditor(editor: LexicalEditor): boolean {
  const root = editor.getRootElement();
  const active = typeof document === "undefined" ? null : document.activeElement;
  return root !== null && active !== null && root.contains(active);
}

/**
 * Keeps the last non-blank selection while the focus is elsewhere (the side
 * chat's input takes it when the user types a question), and drops it when
 * the user is back in the editor with nothing selected.
 */
export function useSavedSelection(editor: LexicalEditor): { current: SavedSelection | null } {
  const { setHasSelection } = useShellChat();
  const saved = useRef<SavedSelection | null>(null);
  useEffect(() => {
    // A new editor (a reloaded document) starts without one.
    saved.current = null;
    setHasSelection(false);
    const unregister = editor.registerUpdateListener(({ editorState }) => {
      const next = editorState.read(() => $readSavedSelection($getSelection()));
      if (next) saved.current = next;
      else if (focusInEditor(editor)) saved.current = null;
      setHasSelection(saved.current !== null);
    });
    return () => {
      unregister();
      setHasSelection(false);
    };
  }, [editor, setHasSelection]);
  return saved;
}

export function useDocumentAskAi({ editor, documentId, title }: DocumentAskAiProps): void {
  const saved = useSavedSelection(editor);
  const current = (): AskAiDocument => ({
    documentId,
    title: titleOrUntitled(title),
    plainText: editor.getEditorState().read(() => $getRoot().getTextContent()),
    selection: saved.current,
  });
  useShellChatConfig({
    ...ASK_AI_TEXTS,
    scopeId: documentId,
    getContext: () => askAiContext(current()),
    getContextLabel: () => askAiContextLabel(current()),
    applyTextAction: (kind) => void applyTextActionTo(editor, () => saved.current, kind),
  });
}

/** The side-chat connection as a component, so the page is not drawn again when the panel changes. */
export function DocumentAskAi(props: DocumentAskAiProps): null {
  useDocumentAskAi(props);
  return null;
}
