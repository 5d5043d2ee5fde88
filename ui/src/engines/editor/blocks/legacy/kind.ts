// A block from an older document format, kept with its original markup
// until it is converted; its data is stored under `fields`, as that format
// had it. Older documents and the HTML reader (for a table) make them;
// nothing inserts one.
import DOMPurify from "dompurify";

import { escapeHtml } from "../../format/escape";
import { withoutHandlers, withoutRenamedHandlers } from "../../format/inertHtml";
import { isObject, textOr, type JsonObject } from "../../format/json";
import { defineBlockNode } from "../../nodes/BlockNode";
import { blockKind } from "../kind";

export const LegacyNode = defineBlockNode({ type: "legacy-block", nodeName: "LegacyNode", defaults: () => ({}), read: "whole", payloadKey: "fields" });

// Stored legacy markup may come from the web by way of the agent: it is
// written without scripts, handlers or frames, so an export never runs it.
function legacyHtml(node: JsonObject): string {
  const html = isObject(node.fields) ? textOr(node.fields.originalHtml, "") : "";
  if (html === "") return "";
  if (!DOMPurify.isSupported) return escapeHtml(html);
  return withoutRenamedHandlers(DOMPurify.sanitize(withoutHandlers(html)));
}

export const legacyKind = blockKind({ node: LegacyNode, label: "Block from an older document", toHtml: legacyHtml });
