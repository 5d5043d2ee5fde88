// Equation blocks as nodes: the kind's node and a new one from a payload.
import { textOr, type JsonObject } from "../../format/json";
import { blockSpan, defineBlockNode, type BlockNode } from "../../nodes/BlockNode";

export type MathMode = "inline" | "block";

export function mathModeOf(payload: JsonObject): MathMode {
  return payload.mode === "block" ? "block" : "inline";
}

// An inline equation is part of its line of text; a block one stands on
// its own line. Both draw in a span, so a paragraph may hold them.
export const MathNode = defineBlockNode({
  type: "math-block",
  nodeName: "MathNode",
  defaults: () => ({ mode: "inline", expression: "" }),
  read: "whole",
  element: (payload) => {
    const mode = mathModeOf(payload);
    return blockSpan("data-math-block", mode, mode === "block" ? "block" : "inline-block");
  },
  isInline: (payload) => mathModeOf(payload) === "inline",
});

/** What the block menu and the insert panel start an equation with. */
export const NEW_EQUATION: JsonObject = { mode: "block", expression: "E = mc^2" };

/** Call inside an editor update. */
export function createMathNode(payload: JsonObject): BlockNode {
  return new MathNode({ ...payload });
}

export function expressionOf(payload: JsonObject): string {
  return textOr(payload.expression, "");
}
