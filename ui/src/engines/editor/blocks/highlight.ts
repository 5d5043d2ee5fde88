// Code highlighting, loaded on first use. highlight.js escapes the code it
// wraps in token spans, so its answer is markup of our own making.
import type { HLJSApi } from "highlight.js";

import { escapeHtml } from "../format/escape";

let loading: Promise<HLJSApi> | null = null;

function load(): Promise<HLJSApi> {
  loading ??= import("highlight.js/lib/common").then(
    (m) => m.default,
    (err) => {
      loading = null;
      throw err;
    },
  );
  return loading;
}


/** HTML for the code: nothing for empty code, escaped text when unhighlighted or when highlighting fails. */
export async function highlightCode(code: string, language: string): Promise<string> {
  if (code === "") return "";
  if (language === "plaintext") return escapeHtml(code);
  try {
    const hljs = await load();
    if (!hljs.getLanguage(language)) return escapeHtml(code);
    return hljs.highlight(code, { language, ignoreIllegals: true }).value;
  } catch {
    return escapeHtml(code);
  }
}
