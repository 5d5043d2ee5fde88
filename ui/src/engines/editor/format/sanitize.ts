// Stored and pasted node trees keep no unsafe address: a link to anything
// but a web, mail or in-page target gives way to its text, and a picture
// with a script or file address loses it.
import { isObject, type JsonObject } from "./json";
import { isKeptImageSrc, isSafeLinkUrl } from "./links";

const LINK_TYPES = new Set(["link", "autolink"]);
const MAX_DEPTH = 400;

export function sanitizeNodes(nodes: unknown[], depth = 0): JsonObject[] {
  const out: JsonObject[] = [];
  for (const n of nodes) {
    if (!isObject(n)) continue;
    const kids = Array.isArray(n.children) && depth < MAX_DEPTH ? sanitizeNodes(n.children, depth + 1) : n.children;
    if (LINK_TYPES.has(String(n.type)) && !isSafeLinkUrl(n.url)) {
      if (Array.isArray(kids)) out.push(...(kids as JsonObject[]));
      continue;
    }
    const node: JsonObject = kids === n.children ? { ...n } : { ...n, children: kids as JsonObject[] };
    if (isObject(node.payload) && typeof node.payload.src === "string" && !isKeptImageSrc(node.payload.src)) {
      node.payload = { ...node.payload, src: "" };
    }
    out.push(node);
  }
  return out;
}

/** The editor JSON text with unsafe addresses removed; the same text when there were none. */
export function sanitizeEditorJson(text: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return text;
  }
  if (!isObject(parsed) || !isObject(parsed.root)) return text;
  const [root] = sanitizeNodes([parsed.root]);
  const next = JSON.stringify({ ...parsed, root });
  return next === JSON.stringify(parsed) ? text : next;
}
