// Telling the editor's own stored text apart from HTML and older forms.
// Anything that is not editor JSON is read as HTML by the caller.
import { isObject, parseJson } from "./json";
import { DEFAULT_PAGE } from "./page";

function parsedObject(text: string | null | undefined): Record<string, unknown> | null {
  if (typeof text !== "string") return null;
  const trimmed = text.trim();
  if (!trimmed.startsWith("{")) return null;
  const parsed = parseJson(trimmed);
  return isObject(parsed) ? parsed : null;
}

export function isEditorJson(text: string | null | undefined): boolean {
  const parsed = parsedObject(text);
  return parsed !== null && isObject(parsed.root) && parsed.root.type === "root";
}

/** The stored text as editor JSON when it is one (or a bare root node), else null. */
export function repairEditorJson(text: string | null | undefined): string | null {
  const parsed = parsedObject(text);
  if (parsed === null) return null;
  if (isObject(parsed.root) && parsed.root.type === "root") return (text as string).trim();
  if (parsed.type === "root" && Array.isArray(parsed.children)) return JSON.stringify({ root: parsed });
  return null;
}

/** Puts the root's children into one default page unless some child is a page already. */
export function wrapInPage(text: string): string {
  const parsed = parsedObject(text);
  if (parsed === null || !isObject(parsed.root)) return text;
  const children = parsed.root.children;
  if (!Array.isArray(children) || children.length === 0) return text;
  if (children.some((c) => isObject(c) && c.type === "page")) return text;
  const page = { type: "page", version: 1, page: { ...DEFAULT_PAGE, margins: { ...DEFAULT_PAGE.margins } }, children };
  return JSON.stringify({ ...parsed, root: { ...parsed.root, children: [page] } });
}
