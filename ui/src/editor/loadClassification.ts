// What the Editor page does with a stored document: open it in the editor
// (writing a repair or migration back once), or show it read-only and
// leave the stored bytes as they are: content this editor cannot read, and
// documents too large to open without freezing the page.
import { utf8Length } from "../api/bridge";
import { openStoredContent, type OpenedForm } from "../engines/editor/convert/open";
import { openError } from "../engines/editor/canOpen";

// What opening costs grows with the parts of the document (every paragraph,
// heading, list item and run of text is built and laid out): 20,000 parts,
// some 370 full pages of text, open in about 2 s on a quiet machine and 5 s
// on a busy one (ui/bench/editor_open.cjs). Bytes alone are bounded higher,
// for documents whose size is pictures stored inline. The README's list of
// limits names both.
export const MAX_OPEN_PARTS = 20_000;
export const MAX_OPEN_BYTES = 16 * 1024 * 1024;

export const CANNOT_OPEN = "This document holds content this editor cannot open.";

export type LoadedContent =
  | {
      view: "edit";
      form: OpenedForm;
      /** The editor state to start from. */
      state: string;
      /** The state is stored in place of the content (a repair or a migration). */
      writeBack: boolean;
    }
  | { view: "read-only"; message: string; detail: string | null; sizeBytes: number };

/** "20.0 MB" */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

// Each UTF-16 unit takes one to three bytes: a short text is under the bound by its length alone.
const contentBytes = (text: string) => (text.length * 3 <= MAX_OPEN_BYTES ? text.length : utf8Length(text));

const readOnly = (detail: string | null, sizeBytes: number): LoadedContent => ({ view: "read-only", message: CANNOT_OPEN, detail, sizeBytes });

/** The read-only view of a document of `bytes`, or null when it is within the bound. */
export function sizeBoundView(bytes: number): (LoadedContent & { view: "read-only" }) | null {
  if (!(bytes > MAX_OPEN_BYTES)) return null;
  return { view: "read-only", message: CANNOT_OPEN, detail: `It is ${sizeText(bytes)}; the editor opens documents of up to ${sizeText(MAX_OPEN_BYTES)}.`, sizeBytes: bytes };
}

// The parts a stored text opens as, counted without parsing it: the nodes
// of editor JSON, the tags of HTML (an upper bound of what the importer makes).
export function countParts(text: string, limit: number = MAX_OPEN_PARTS): number {
  const pattern = text.trimStart().startsWith("{") ? /"type"\s*:/g : /<[A-Za-z]/g;
  let count = 0;
  while (pattern.exec(text) !== null) if (++count > limit) break;
  return count;
}

export function classifyLoad(content: string | null | undefined): LoadedContent {
  const text = typeof content === "string" ? content : "";
  const bytes = contentBytes(text);
  const tooLarge = sizeBoundView(bytes);
  if (tooLarge) return tooLarge;
  if (countParts(text) > MAX_OPEN_PARTS) {
    return readOnly(`It is ${sizeText(utf8Length(text))} in more than ${MAX_OPEN_PARTS.toLocaleString("en-US")} parts (paragraphs, headings, list items, runs of text); the editor opens documents of up to ${MAX_OPEN_PARTS.toLocaleString("en-US")}.`, bytes);
  }
  const opened = openStoredContent(text);
  if (opened.form === "unreadable") {
    return readOnly(opened.why === "json" ? "It holds data of another kind, not a document." : "Its markup nests deeper than the editor reads.", bytes);
  }
  const failure = openError(opened.state);
  if (failure !== null) {
    console.error("Editor cannot open document:", failure);
    return readOnly(null, bytes);
  }
  // A cleaned address or a page wrap is stored once too; an empty document waits for the first change.
  const writeBack = opened.form !== "empty" && opened.changed;
  return { view: "edit", form: opened.form, state: opened.state, writeBack };
}
