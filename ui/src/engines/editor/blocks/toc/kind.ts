// The table of contents: built from the document's headings wherever it
// is drawn or written, so it stores nothing but its place.
import { escapeHtml } from "../../format/escape";
import { isObject, textOr, type JsonObject } from "../../format/json";
import { plainText } from "../../exportModel/readRuns";
import { pxValue, styleDeclarations } from "../../exportModel/styleText";
import type { ExportBlock, ExportTocEntry } from "../../exportModel/model";
import { defineBlockNode } from "../../nodes/BlockNode";
import { between, blockKind, type HtmlDocument } from "../kind";

export const TocNode = defineBlockNode({ type: "toc", nodeName: "TocNode", defaults: () => ({}), read: "whole", payloadKey: null });

function headingText(heading: JsonObject): string {
  const children = Array.isArray(heading.children) ? heading.children.filter(isObject) : [];
  return children
    .filter((c) => c.type === "text")
    .map((c) => textOr(c.text, ""))
    .join("");
}

function tocHtml(_node: JsonObject, doc: HtmlDocument): string {
  let out = '<nav data-type="toc"><ul>';
  for (const h of doc.headings) {
    const margin = h.tag === "h3" ? 24 : h.tag === "h2" ? 12 : 0;
    out += `<li style="margin-left:${margin}px">${escapeHtml(headingText(h))}</li>`;
  }
  return out + "</ul></nav>";
}

function readToc(el: Element, tag: string): ExportBlock | null {
  if (tag !== "nav" || el.getAttribute("data-type") !== "toc") return null;
  const entries: ExportTocEntry[] = Array.from(el.querySelectorAll("li")).map((li) => {
    const indent = pxValue(styleDeclarations(li.getAttribute("style")).get("margin-left")) ?? 0;
    return { text: plainText(li).trim(), level: indent >= 24 ? 3 : indent >= 12 ? 2 : 1 };
  });
  return { type: "toc", entries };
}

export const tocKind = blockKind({
  node: TocNode,
  label: "Table of contents",
  toHtml: tocHtml,
  // Read after the other kinds' early forms, before columns and tables.
  exportForms: [{ stage: "early", read: readToc }],
  insert: [
    {
      key: "toc", title: "Table of contents", hint: "Auto-built from headings", icon: "≡", keywords: "toc outline contents", category: "content", order: 150,
      build: between(() => new TocNode()),
    },
  ],
});
