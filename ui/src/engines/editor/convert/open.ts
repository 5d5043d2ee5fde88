// Opening a document's stored content, and saying what opening did: the
// editor's JSON as it is, a bare root repaired, HTML or plain text migrated
// through the importer, an empty document, or content this editor cannot
// read. Only a repair or a migration changes what is stored, and only when
// the importer read the whole text; anything else stays as it was stored.
import { htmlToEditorJson } from "./importHtml";
import { isEditorJson, repairEditorJson, wrapInPage } from "../format/classify";
import { htmlNestsDeeperThan } from "../format/htmlDepth";
import { parseJson } from "../format/json";
import { sanitizeEditorJson } from "../format/sanitize";

export const EMPTY_DOCUMENT = JSON.stringify({
  root: {
    type: "root",
    version: 1,
    format: "",
    indent: 0,
    direction: "ltr",
    children: [
      {
        type: "paragraph",
        version: 1,
        format: "",
        indent: 0,
        direction: "ltr",
        textFormat: 0,
        textStyle: "",
        children: [{ type: "text", version: 1, text: "", format: 0, mode: "normal", style: "", detail: 0 }],
      },
    ],
  },
});

export type OpenedForm = "editor" | "repaired" | "migrated" | "empty";

export type OpenedContent =
  | {
      form: OpenedForm;
      /** The editor state to build the editor from (always inside a page). */
      state: string;
      /** True when the state differs from the stored text (a repair, a migration, a cleaned address, a page wrap). */
      changed: boolean;
    }
  | { form: "unreadable"; why: "json" | "depth" };

function finish(form: OpenedForm, state: string, stored: string): OpenedContent {
  const next = wrapInPage(sanitizeEditorJson(state));
  return { form, state: next, changed: next !== stored };
}

export function openStoredContent(content: string | null | undefined): OpenedContent {
  const text = typeof content === "string" ? content : "";
  if (isEditorJson(text)) return finish("editor", text, text);
  if (text.trim() === "") return finish("empty", EMPTY_DOCUMENT, text);
  const repaired = repairEditorJson(text);
  if (repaired !== null) return finish("repaired", repaired, text);
  // JSON of some other shape is someone's data, not a document's text:
  // reading it as HTML would store it as one paragraph of brackets.
  const trimmed = text.trimStart();
  if ((trimmed.startsWith("{") || trimmed.startsWith("[")) && parseJson(trimmed) !== undefined) return { form: "unreadable", why: "json" };
  if (htmlNestsDeeperThan(text)) return { form: "unreadable", why: "depth" };
  return finish("migrated", htmlToEditorJson(text), text);
}
