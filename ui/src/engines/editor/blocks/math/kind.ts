// Equations: LaTeX typeset inline in a line of text or as a block of its own.
import { $createParagraphNode } from "lexical";

import { escapeHtml } from "../../format/escape";
import { textOr, type JsonObject } from "../../format/json";
import { between, blockKind, payloadOf } from "../kind";
import { createMathNode, MathNode, NEW_EQUATION } from "./mathNode";

function mathHtml(node: JsonObject): string {
  const p = payloadOf(node);
  const e = escapeHtml(textOr(p.expression, ""));
  return p.mode === "block" ? `<p style="text-align:center;font-style:italic">$$${e}$$</p>` : `<span>$${e}$</span>`;
}

export const mathKind = blockKind({
  node: MathNode,
  label: "Equation",
  summary: (payload) => (typeof payload.expression === "string" ? payload.expression : ""),
  toHtml: mathHtml,
  insert: [
    {
      key: "equation", title: "Equation", hint: "LaTeX math block", icon: "∑", keywords: "equation math latex formula kaTeX", category: "data", order: 200,
      build: between(() => createMathNode(NEW_EQUATION)),
      // The panel's equation has no paragraph before it.
      tile: { build: () => ({ nodes: [createMathNode(NEW_EQUATION), $createParagraphNode()] }) },
    },
  ],
});
