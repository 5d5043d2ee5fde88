// Dividers: a horizontal line in one of five styles, in its colour or the
// document's faint ink.
import { escapeHtml } from "../../format/escape";
import { textOr, type JsonObject } from "../../format/json";
import { blockJson } from "../../format/shapes";
import { defineBlockNode } from "../../nodes/BlockNode";
import { between, blockKind, payloadOf } from "../kind";

export const DividerNode = defineBlockNode({
  type: "divider",
  nodeName: "DividerNode",
  defaults: () => ({ style: "thin", color: null }),
  read: "merged",
});

function declaration(style: string, name: string): string | null {
  const re = new RegExp(`(?:^|;)\\s*${name}:([^;]*);`, "i");
  const m = re.exec(style);
  return m ? m[1] : null;
}

/** A rule's style attribute read back into the divider's style and colour. */
export function dividerFromStyle(style: string): JsonObject {
  const value = declaration(style, "border-top") ?? declaration(style, "border");
  if (value === null) return { style: "thin", color: null };
  const hex = /#[0-9a-f]{3,8}\b/i.exec(value);
  const rgb = /rgba?\([^)]*\)/i.exec(value);
  const color = hex ? hex[0] : rgb ? rgb[0] : null;
  const w = /(?:^|[\s,])(\d+(?:\.\d+)?)px/.exec(value);
  const width = w ? parseFloat(w[1]) : 1;
  let kind = "thin";
  if (value.includes("double")) kind = "double";
  else if (value.includes("dashed")) kind = "dashed";
  else if (value.includes("dotted")) kind = "dotted";
  else if (width >= 2.5) kind = "thick";
  return { style: kind, color };
}

function dividerHtml(node: JsonObject): string {
  const p = payloadOf(node);
  const style = textOr(p.style, "thin");
  const color = escapeHtml(typeof p.color === "string" ? p.color : "#9ca3af");
  if (style === "double") return `<hr style="border: 0; border-top: 3px double ${color}; margin: 16px 0" />`;
  const width = style === "thick" ? 3 : 1;
  const kind = style === "dashed" || style === "dotted" ? style : "solid";
  return `<hr style="border: 0; border-top: ${width}px ${kind} ${color}; margin: 16px 0" />`;
}

export const dividerKind = blockKind({
  node: DividerNode,
  label: "Divider",
  toHtml: dividerHtml,
  fromHtml: { tags: { hr: (el) => blockJson("divider", dividerFromStyle(el.getAttribute("style") ?? "")) } },
  exportForms: [{ stage: "late", read: (_el, tag) => (tag === "hr" ? { type: "horizontalRule" } : null) }],
  insert: [
    {
      key: "divider", title: "Divider", hint: "Horizontal rule", icon: "─", keywords: "divider hr rule line", category: "structure", order: 90,
      build: between(() => new DividerNode(DividerNode.spec.defaults())),
    },
  ],
});
