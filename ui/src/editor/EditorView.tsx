// The bare document editor: the stored state in, every change's state out.
import { LexicalComposer } from "@lexical/react/LexicalComposer";
import { ContentEditable } from "@lexical/react/LexicalContentEditable";
import { LexicalErrorBoundary } from "@lexical/react/LexicalErrorBoundary";
import { HistoryPlugin } from "@lexical/react/LexicalHistoryPlugin";
import { LinkPlugin } from "@lexical/react/LexicalLinkPlugin";
import { ListPlugin } from "@lexical/react/LexicalListPlugin";
import { CheckListPlugin } from "@lexical/react/LexicalCheckListPlugin";
import { OnChangePlugin } from "@lexical/react/LexicalOnChangePlugin";
import { RichTextPlugin } from "@lexical/react/LexicalRichTextPlugin";
import type { EditorState } from "lexical";
import { useCallback, useMemo } from "react";

import { BlockView } from "./blocks/BlockView";
import { isSafeLinkUrl } from "./format/links";
import { EDITOR_NODES } from "./nodes/registry";
import { setBlockRenderer } from "./nodes/render";
import { FirstPageWrap } from "./paging/FirstPageWrap";
import { PageReflow } from "./paging/PageReflow";
import { SafetyPlugin } from "./SafetyPlugin";
import "./editor.css";

setBlockRenderer(BlockView);

export interface EditorViewProps {
  /** Editor JSON to start from (read once, when the view is made). */
  initialState: string;
  /** The compact JSON text of the state after each change. */
  onChange: (json: string) => void;
}

export function serializeState(state: EditorState): string {
  return JSON.stringify(state.toJSON());
}

export function EditorView({ initialState, onChange }: EditorViewProps) {
  const config = useMemo(
    () => ({
      namespace: "lumra-document",
      nodes: EDITOR_NODES,
      editorState: initialState,
      onError: (error: Error) => console.error("Editor:", error),
      theme: { paragraph: "editor-paragraph", quote: "editor-quote", link: "editor-link" },
    }),
    // The editor is built once per document; later states come from typing.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const changed = useCallback((state: EditorState) => onChange(serializeState(state)), [onChange]);
  return (
    <LexicalComposer initialConfig={config}>
      <div className="editor-surface">
        <RichTextPlugin
          contentEditable={<ContentEditable className="editor-content" aria-label="Document" tabIndex={0} />}
          ErrorBoundary={LexicalErrorBoundary}
        />
      </div>
      <HistoryPlugin />
      <ListPlugin />
      <CheckListPlugin />
      <LinkPlugin validateUrl={isSafeLinkUrl} />
      <SafetyPlugin />
      <FirstPageWrap />
      <PageReflow />
      <OnChangePlugin onChange={changed} ignoreSelectionChange />
    </LexicalComposer>
  );
}
