// The configuration of every document editor instance: its namespace, the
// node types a stored document may hold, the theme classes and the
// first state (always inside a page).
import type { InitialConfigType } from "@lexical/react/LexicalComposer";

import { wrapInPage } from "../format/classify";
import { EMPTY_DOCUMENT } from "../convert/open";
import { EDITOR_NODES } from "../editorNodes";

export const EDITOR_NAMESPACE = "LumraeEditor";
export const EDITOR_ERROR_PREFIX = "Editor error:";
export const CONTENT_CLASS = "lumrae-editor-content";

export const EDITOR_THEME = {
  paragraph: "lumrae-paragraph",
  quote: "lumrae-quote",
  text: {
    bold: "lumrae-bold",
    italic: "lumrae-italic",
    underline: "lumrae-underline",
    strikethrough: "lumrae-strikethrough",
    underlineStrikethrough: "lumrae-underline lumrae-strikethrough",
    code: "lumrae-inline-code",
    subscript: "lumrae-subscript",
    superscript: "lumrae-superscript",
    highlight: "lumrae-highlight",
  },
  list: { ul: "lumrae-ul", ol: "lumrae-ol", listitem: "lumrae-li" },
  link: "lumrae-link",
};

export function editorConfig(initialState: string | null): InitialConfigType {
  return {
    namespace: EDITOR_NAMESPACE,
    nodes: EDITOR_NODES,
    editorState: wrapInPage(initialState ?? EMPTY_DOCUMENT),
    onError: (error: Error) => console.error(EDITOR_ERROR_PREFIX, error),
    theme: EDITOR_THEME,
  };
}
