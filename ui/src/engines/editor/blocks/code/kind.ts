// Code blocks: a language, the code and a caption. A `pre` whose code is
// marked Mermaid is read as a flowchart, as the agent's tools write one.
import { escapeHtml } from "../../format/escape";
import { textOr, type JsonObject } from "../../format/json";
import { blockJson } from "../../format/shapes";
import { plainText } from "../../exportModel/readRuns";
import { defineBlockNode } from "../../nodes/BlockNode";
import { between, blockKind, payloadOf } from "../kind";

export const CodeBlockNode = defineBlockNode({
  type: "code-block",
  nodeName: "CodeBlockNode",
  defaults: () => ({ language: "plaintext", code: "", caption: "" }),
  read: "merged",
});

function codeHtml(node: JsonObject): string {
  const p = payloadOf(node);
  const language = textOr(p.language, "");
  const cls = language !== "" && language !== "plaintext" ? ` class="language-${escapeHtml(language)}"` : "";
  const caption = textOr(p.caption, "");
  return (
    `<figure data-type="code-block"><pre><code${cls}>${escapeHtml(textOr(p.code, ""))}</code></pre>` +
    (caption !== "" ? `<figcaption>${escapeHtml(caption)}</figcaption>` : "") +
    "</figure>"
  );
}

const textOf = (node: Node | null | undefined): string => node?.textContent ?? "";

function languageOf(code: Element | null): string {
  if (!code) return "plaintext";
  for (const cls of Array.from(code.classList)) {
    if (cls.startsWith("language-")) return cls.slice("language-".length);
  }
  return "plaintext";
}

function readCodeFigure(el: Element) {
  const code = el.querySelector("code");
  const pre = el.querySelector("pre");
  return blockJson("code-block", {
    code: code ? textOf(code) : pre ? textOf(pre) : "",
    language: languageOf(code),
    caption: textOf(el.querySelector("figcaption")),
  });
}

function readPre(el: Element) {
  const code = el.querySelector("code");
  const text = code ? textOf(code) : textOf(el);
  if (code?.classList.contains("language-mermaid")) return blockJson("diagram-block", { code: text.trim() });
  return blockJson("code-block", { language: languageOf(code), code: text, caption: "" });
}

function exportLanguage(code: Element | null): { language?: string } {
  const language = code
    ? Array.from(code.classList)
        .find((c) => c.startsWith("language-"))
        ?.slice("language-".length)
    : undefined;
  return language !== undefined && language !== "" ? { language } : {};
}

function exportPre(el: Element) {
  const code = el.querySelector("code");
  return { type: "codeBlock" as const, code: plainText(code ?? el), ...exportLanguage(code) };
}

function exportFigure(el: Element) {
  const code = el.querySelector("code");
  const caption = el.querySelector("figcaption");
  return {
    type: "codeBlock" as const,
    code: code ? plainText(code) : "",
    ...exportLanguage(code),
    ...(caption ? { caption: plainText(caption) } : {}),
  };
}

export const codeKind = blockKind({
  node: CodeBlockNode,
  label: "Code",
  toHtml: codeHtml,
  fromHtml: { dataTypes: { "code-block": readCodeFigure }, tags: { pre: readPre } },
  exportForms: [
    { stage: "early", read: (el, tag) => (tag === "pre" ? exportPre(el) : null) },
    { stage: "early", read: (el, tag) => (tag === "figure" && el.getAttribute("data-type") === "code-block" ? exportFigure(el) : null) },
  ],
  insert: [
    {
      key: "code", title: "Code block", hint: "Syntax-highlighted code", icon: "</>", keywords: "code block syntax", category: "content", order: 120,
      build: between(() => new CodeBlockNode({ ...CodeBlockNode.spec.defaults(), language: "javascript", code: "// Type some code…" })),
    },
  ],
});
