// The plugins every document editor runs: the rich text with its content
// area, the undo history, lists and links, the paste and link checks, and
// the pages.
import { ContentEditable } from "@lexical/react/LexicalContentEditable";
import { LexicalErrorBoundary } from "@lexical/react/LexicalErrorBoundary";
import { HistoryPlugin } from "@lexical/react/LexicalHistoryPlugin";
import { LinkPlugin } from "@lexical/react/LexicalLinkPlugin";
import { ListPlugin } from "@lexical/react/LexicalListPlugin";
import { CheckListPlugin } from "@lexical/react/LexicalCheckListPlugin";
import { RichTextPlugin } from "@lexical/react/LexicalRichTextPlugin";

import { BlockView } from "../blocks/BlockView";
import { isSafeLinkUrl } from "../format/links";
import { setBlockRenderer } from "../nodes/render";
import { FirstPageWrap } from "../paging/FirstPageWrap";
import { PageReflow } from "../paging/PageReflow";
import { SafetyPlugin } from "../SafetyPlugin";
import { CONTENT_CLASS } from "./editorConfig";

setBlockRenderer(BlockView);

/** The editable content: the pages live in it. */
export function EditorContent() {
  return (
    <RichTextPlugin
      contentEditable={<ContentEditable className={CONTENT_CLASS} aria-label="Document" tabIndex={0} />}
      ErrorBoundary={LexicalErrorBoundary}
    />
  );
}

export function EditorPlugins() {
  return (
    <>
      <HistoryPlugin />
      <ListPlugin />
      <CheckListPlugin />
      <LinkPlugin validateUrl={isSafeLinkUrl} />
      <SafetyPlugin />
      <FirstPageWrap />
      <PageReflow />
    </>
  );
}
