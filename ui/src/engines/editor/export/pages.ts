// Splitting export blocks into page groups: each page section is a group of
// its own, and loose blocks join the group before them.
import type { ExportBlock, ExportPageGroup } from "../exportModel/model";

export function groupExportPages(blocks: readonly ExportBlock[]): ExportPageGroup[] {
  const groups: ExportPageGroup[] = [{ nodes: [], pageSize: "letter", orientation: "portrait", margins: null }];
  for (const block of blocks) {
    if (block.type === "page") {
      const group: ExportPageGroup = {
        nodes: [...block.children],
        pageSize: block.pageSize ?? "letter",
        orientation: block.orientation ?? "portrait",
        margins: block.pageMargins ?? null,
      };
      // A leading page takes the place of the empty start group, so no blank first page.
      if (groups.length === 1 && groups[0].nodes.length === 0) groups[0] = group;
      else groups.push(group);
    } else {
      groups[groups.length - 1].nodes.push(block);
    }
  }
  return groups;
}

/** True when a block of this type sits anywhere in the blocks, nested ones included. */
export function containsBlockType(blocks: readonly ExportBlock[], type: ExportBlock["type"]): boolean {
  const stack: ExportBlock[] = [...blocks];
  while (stack.length > 0) {
    const b = stack.pop()!;
    if (b.type === type) return true;
    if (b.type === "bulletList" || b.type === "orderedList") for (const item of b.children) stack.push(...item.children);
    else if ("children" in b && b.children) stack.push(...(b.children as ExportBlock[]));
  }
  return false;
}
