// Callouts: a tinted box with an icon and a line of text, in one of five
// variants or the user's own colours.
import { escapeHtml } from "../../format/escape";
import { textOr, type JsonObject } from "../../format/json";
import { plainText } from "../../exportModel/readRuns";
import { styleDeclarations } from "../../exportModel/styleText";
import { defineBlockNode } from "../../nodes/BlockNode";
import { between, blockKind, payloadOf } from "../kind";

export const CalloutNode = defineBlockNode({
  type: "callout",
  nodeName: "CalloutNode",
  defaults: () => ({ variant: "info", icon: null, background: null, accent: null, text: "" }),
  read: "merged",
});

const ACCENTS: Record<string, string> = {
  info: "#3b82f6",
  warning: "#f59e0b",
  success: "#10b981",
  danger: "#ef4444",
  tip: "#a855f7",
};

function calloutHtml(node: JsonObject): string {
  const p = payloadOf(node);
  const variant = textOr(p.variant, "info");
  const accent = typeof p.accent === "string" ? p.accent : (ACCENTS[variant] ?? ACCENTS.info);
  const background = typeof p.background === "string" ? p.background : `${accent}1A`;
  const icon = typeof p.icon === "string" ? p.icon : "";
  const a = escapeHtml(accent);
  return (
    `<div data-type="callout" data-variant="${escapeHtml(variant)}" style="display:flex;gap:10px;padding:12px 14px;margin:12px 0;` +
    `background:${escapeHtml(background)};border-left:3px solid ${a};border-radius:6px">` +
    `<span style="color:${a}">${escapeHtml(icon)}</span><div>${escapeHtml(textOr(p.text, ""))}</div></div>`
  );
}

function readCallout(el: Element) {
  const style = styleDeclarations(el.getAttribute("style"));
  const border = /^\s*-?\d+(?:\.\d+)?px\s+\S+\s+(.+)$/i.exec(style.get("border-left") ?? "");
  const icon = el.querySelector("span");
  const body = el.querySelector("div");
  return {
    type: "callout" as const,
    variant: el.getAttribute("data-variant") ?? "",
    accent: border ? border[1].trim() : "",
    background: style.get("background") ?? "",
    icon: icon ? plainText(icon).trim() : "",
    runs: [{ text: plainText(body ?? el).trim() }],
  };
}

export const calloutKind = blockKind({
  node: CalloutNode,
  label: "Callout",
  toHtml: calloutHtml,
  exportForms: [{ stage: "early", read: (el) => (el.getAttribute("data-type") === "callout" ? readCallout(el) : null) }],
  insert: [
    {
      key: "callout", title: "Callout", hint: "Tinted info box", icon: "❗", keywords: "callout notice info", category: "structure", order: 100,
      build: between(() => new CalloutNode(CalloutNode.spec.defaults())),
    },
  ],
});
