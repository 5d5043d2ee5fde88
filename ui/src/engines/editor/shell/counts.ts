// The word and page counts of the more menu, and how they read.
import { $getRoot, $isElementNode, type LexicalNode } from "lexical";

import { $isPageNode } from "../nodes/PageNode";

const words = (text: string) => {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/).length;
};

/** Words of every node without children (text, blocks), counted on their trimmed text. Read inside an editor read. */
export function $countWords(): number {
  let count = 0;
  const stack: LexicalNode[] = [$getRoot()];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if ($isElementNode(node) && node.getChildrenSize() > 0) {
      stack.push(...node.getChildren());
      continue;
    }
    if (!$isElementNode(node)) count += words(node.getTextContent());
  }
  return count;
}

export function $countPages(): number {
  return $getRoot().getChildren().filter($isPageNode).length;
}

const plural = (n: number, one: string, many: string) => `${n.toLocaleString()} ${n === 1 ? one : many}`;

/** "1 word · 3 pages" */
export function countsText(wordCount: number, pageCount: number): string {
  return `${plural(wordCount, "word", "words")} · ${plural(pageCount, "page", "pages")}`;
}
