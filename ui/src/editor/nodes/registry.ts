// Every node type a stored document may hold. A document the editor or the
// HTML importer writes uses no others.
import type { Klass, LexicalNode } from "lexical";
import { LinkNode } from "@lexical/link";
import { ListItemNode, ListNode } from "@lexical/list";
import { HeadingNode, QuoteNode } from "@lexical/rich-text";

import { BLOCK_NODE_CLASSES } from "./BlockNode";
import { ColumnItemNode, ColumnNode } from "./ColumnNodes";
import { LegacyNode } from "./LegacyNode";
import { PageNode } from "./PageNode";
import { TocNode } from "./TocNode";

export const EDITOR_NODES: Klass<LexicalNode>[] = [
  HeadingNode,
  QuoteNode,
  ListNode,
  ListItemNode,
  LinkNode,
  PageNode,
  ColumnNode,
  ColumnItemNode,
  TocNode,
  LegacyNode,
  ...Object.values(BLOCK_NODE_CLASSES),
];
