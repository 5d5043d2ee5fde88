// Equation blocks as nodes: a new one from a payload, and a change laid
// over the stored payload in one editor update (so it joins the history).
import { $getNodeByKey, type LexicalEditor, type NodeKey } from "lexical";

import { textOr, type JsonObject } from "../../format/json";
import { $createBlockNode, $isBlockNode, type BlockNode } from "../../nodes/BlockNode";

export type MathMode = "inline" | "block";

/** What the block menu and the insert panel start an equation with. */
export const NEW_EQUATION: JsonObject = { mode: "block", expression: "E = mc^2" };

/** Call inside an editor update. */
export function createMathNode(payload: JsonObject): BlockNode {
  return $createBlockNode("math-block", { ...payload });
}

export function mathModeOf(payload: JsonObject): MathMode {
  return payload.mode === "block" ? "block" : "inline";
}

export function expressionOf(payload: JsonObject): string {
  return textOr(payload.expression, "");
}

export function updateMath(editor: LexicalEditor, nodeKey: NodeKey, change: JsonObject): void {
  editor.update(() => {
    const node = $getNodeByKey(nodeKey);
    if ($isBlockNode(node)) node.setPayload({ ...node.getPayload(), ...change });
  });
}
