// What an export of the open document is made from: its HTML (the newest
// editor state, else the stored content), the orientation its first page
// names, and the header and footer text of its first page.
import { editorJsonToHtml } from "../engines/editor/convert/exportHtml";
import { isEditorJson } from "../engines/editor/format/classify";
import { isObject, parseJson } from "../engines/editor/format/json";

export type Orientation = "portrait" | "landscape";

export interface ExportSource {
  html: string;
  orientation: Orientation;
  headerText?: string;
  footerText?: string;
}

/** The HTML of the newest editor JSON, else of the stored editor JSON, else the stored text as it is. */
export function exportHtmlOf(latestJson: string | null, storedContent: string | null): string {
  if (latestJson !== null) return editorJsonToHtml(latestJson);
  const stored = storedContent ?? "";
  return isEditorJson(stored) ? editorJsonToHtml(stored) : stored;
}

const ORIENTATION = /data-page-orientation="(landscape|portrait)"/;

export function orientationOfHtml(html: string): Orientation {
  return ORIENTATION.exec(html)?.[1] === "landscape" ? "landscape" : "portrait";
}

/** The orientation of the first page of an editor JSON text (portrait without pages or when it does not parse). */
export function orientationOfJson(json: string | null): Orientation {
  const page = json === null ? null : firstPage(json);
  return page?.orientation === "landscape" ? "landscape" : "portrait";
}

function firstPage(json: string): Record<string, unknown> | null {
  const parsed = parseJson(json);
  if (!isObject(parsed) || !isObject(parsed.root) || !Array.isArray(parsed.root.children)) return null;
  const page = parsed.root.children.find((c) => isObject(c) && c.type === "page");
  return isObject(page) && isObject(page.page) ? page.page : {};
}

const nonBlank = (v: unknown): string | undefined => (typeof v === "string" && v.trim() !== "" ? v : undefined);

/** Header and footer of the first page of an editor JSON; absent without one. */
export function headerFooterOf(latestJson: string | null): { headerText?: string; footerText?: string } {
  const page = latestJson === null ? null : firstPage(latestJson);
  const out: { headerText?: string; footerText?: string } = {};
  const headerText = nonBlank(page?.headerText);
  const footerText = nonBlank(page?.footerText);
  if (headerText !== undefined) out.headerText = headerText;
  if (footerText !== undefined) out.footerText = footerText;
  return out;
}

/**
 * Before the editor has reported a state the stored editor JSON stands for
 * it, its header and footer included: a document exported before any edit
 * keeps its footer.
 */
export function exportSourceOf(latestJson: string | null, storedContent: string | null): ExportSource {
  const html = exportHtmlOf(latestJson, storedContent);
  const stored = storedContent !== null && isEditorJson(storedContent) ? storedContent : null;
  return { html, orientation: orientationOfHtml(html), ...headerFooterOf(latestJson ?? stored) };
}
