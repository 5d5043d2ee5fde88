// Every node type a stored document may hold. A document the editor or the
// HTML importer writes uses no others.
import type { Klass, LexicalNode } from "lexical";
import { LinkNode } from "@lexical/link";
import { ListItemNode, ListNode } from "@lexical/list";
import { HeadingNode, QuoteNode } from "@lexical/rich-text";

import { BLOCK_NODE_CLASSES } from "./blocks/lookup";
import { ColumnItemNode, ColumnNode } from "./nodes/ColumnNodes";
import { PageNode } from "./nodes/PageNode";

export const EDITOR_NODES: Klass<LexicalNode>[] = [
  HeadingNode,
  QuoteNode,
  ListNode,
  ListItemNode,
  LinkNode,
  PageNode,
  ColumnNode,
  ColumnItemNode,
  ...Object.values(BLOCK_NODE_CLASSES),
];
