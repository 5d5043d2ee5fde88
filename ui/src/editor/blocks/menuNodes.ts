// The node lists the block menu inserts at the caret: each block between
// paragraphs, so the caret always has a line before and after it.
import { $createParagraphNode, type LexicalNode } from "lexical";

import { $createBlockNode } from "../nodes/BlockNode";
import { $createColumnItemNode, $createColumnNode } from "../nodes/ColumnNodes";
import { $createTocNode } from "../nodes/TocNode";
import { defaultPayload } from "../format/payloads";

export type SimpleBlock = "divider" | "callout" | "toggle" | "code" | "columns-2" | "columns-3" | "toc" | "todo";

export function $simpleBlockNodes(kind: SimpleBlock): LexicalNode[] {
  const p = () => $createParagraphNode();
  switch (kind) {
    case "divider":
      return [p(), $createBlockNode("divider", defaultPayload("divider")), p()];
    case "callout":
      return [p(), $createBlockNode("callout", defaultPayload("callout")), p()];
    case "toggle":
      return [p(), $createBlockNode("toggle", defaultPayload("toggle")), p()];
    case "code":
      return [p(), $createBlockNode("code-block", { ...defaultPayload("code-block"), language: "javascript", code: "// Type some code…" }), p()];
    case "columns-2":
    case "columns-3": {
      const n = kind === "columns-2" ? 2 : 3;
      const column = $createColumnNode(n);
      for (let i = 0; i < n; i++) column.append($createColumnItemNode().append(p()));
      return [p(), column, p()];
    }
    case "toc":
      return [p(), $createTocNode(), p()];
    case "todo":
      return [p(), ...[0, 1, 2].map(() => $createBlockNode("todo", defaultPayload("todo"))), p()];
  }
}
