// Opening a document's stored content: the editor's JSON as it is, a bare
// root repaired, anything else read as HTML. A converted or cleaned text is
// written back once.
import { htmlToEditorJson } from "../convert/importHtml";
import { isEditorJson, repairEditorJson, wrapInPage } from "./classify";
import { sanitizeEditorJson } from "./sanitize";

export const EMPTY_DOCUMENT = JSON.stringify({
  root: {
    type: "root",
    version: 1,
    format: "",
    indent: 0,
    direction: null,
    children: [
      {
        type: "paragraph",
        version: 1,
        format: "",
        indent: 0,
        direction: null,
        textFormat: 0,
        textStyle: "",
        children: [{ type: "text", version: 1, text: "", format: 0, mode: "normal", style: "", detail: 0 }],
      },
    ],
  },
});

export interface OpenedContent {
  /** The editor state to build the editor from. */
  state: string;
  /** True when the stored content was not already this state. */
  changed: boolean;
}

export function openStoredContent(content: string | null | undefined): OpenedContent {
  const text = typeof content === "string" ? content : "";
  let state: string;
  if (isEditorJson(text)) state = text;
  else if (text.trim() !== "") state = repairEditorJson(text) ?? htmlToEditorJson(text);
  else state = EMPTY_DOCUMENT;
  state = wrapInPage(sanitizeEditorJson(state));
  return { state, changed: state !== text };
}
