// Toggles: a summary line that opens onto a text.
import { escapeHtml } from "../../format/escape";
import { textOr, type JsonObject } from "../../format/json";
import { plainText } from "../../exportModel/readRuns";
import { defineBlockNode } from "../../nodes/BlockNode";
import { between, blockKind, payloadOf } from "../kind";

export const ToggleNode = defineBlockNode({
  type: "toggle",
  nodeName: "ToggleNode",
  defaults: () => ({ summary: "Click to expand", details: "", open: false }),
  read: "merged",
});

function toggleHtml(node: JsonObject): string {
  const p = payloadOf(node);
  const summary = typeof p.summary === "string" && p.summary !== "" ? p.summary : "Toggle";
  return `<details${p.open === true ? " open" : ""}><summary>${escapeHtml(summary)}</summary>${escapeHtml(textOr(p.details, ""))}</details>`;
}

function readToggle(el: Element) {
  const summary = el.querySelector("summary");
  const summaryText = summary ? plainText(summary) : "";
  const whole = plainText(el);
  const at = summaryText === "" ? -1 : whole.indexOf(summaryText);
  const body = at < 0 ? whole : whole.slice(0, at) + whole.slice(at + summaryText.length);
  return { type: "toggle" as const, summary: summaryText.trim(), open: el.hasAttribute("open"), runs: [{ text: body.trim() }] };
}

export const toggleKind = blockKind({
  node: ToggleNode,
  label: "Toggle",
  toHtml: toggleHtml,
  exportForms: [{ stage: "early", read: (el, tag) => (tag === "details" ? readToggle(el) : null) }],
  insert: [
    {
      key: "toggle", title: "Toggle", hint: "Collapsible block", icon: "▸", keywords: "toggle collapse collapse", category: "structure", order: 110,
      build: between(() => new ToggleNode(ToggleNode.spec.defaults())),
    },
  ],
});
