// The reflow plan: from the measured heights of every page's blocks, the
// splits, new pages and moves that make each page's content fit.
import { contentHeight, type PageSettings } from "../format/page";
import { MAX_NEW_PAGES_PER_PASS, PULL_BACK_SLACK, TEMP_ID_PREFIX } from "./constants";

export type SplitProposal =
  | { granularity: "text"; textNodeIndex: number; offset: number; tailHeight: number }
  | { granularity: "list"; afterChildKey: string; tailHeight: number };

export interface MeasuredBlock {
  key: string;
  /** Layout height plus top and bottom margins, in px. */
  height: number;
  type: string;
  split?: SplitProposal;
}

export interface MeasuredPage {
  id: string;
  payload: PageSettings;
  blocks: MeasuredBlock[];
}

export type SplitOp = {
  op: "split";
  blockKey: string;
  tailId: string;
  tailHeight: number;
} & ({ textNodeIndex: number; offset: number } | { afterChildKey: string });

export interface CreatePageOp {
  op: "createPage";
  pageId: string;
  afterPageId: string;
  payload: PageSettings;
}

export interface MoveOp {
  op: "move";
  blockKey: string;
  targetPageId: string;
  position: "start" | "end";
}

export type ReflowOp = SplitOp | CreatePageOp | MoveOp;

const sum = (blocks: MeasuredBlock[]) => blocks.reduce((total, b) => total + b.height, 0);

function splitOp(block: MeasuredBlock, tailId: string, split: SplitProposal): SplitOp {
  const base = { op: "split" as const, blockKey: block.key, tailId, tailHeight: split.tailHeight };
  return split.granularity === "text"
    ? { ...base, textNodeIndex: split.textNodeIndex, offset: split.offset }
    : { ...base, afterChildKey: split.afterChildKey };
}

/** Index of the first block whose end passes `limit`, or -1 when all fit. */
function firstOverflow(blocks: MeasuredBlock[], limit: number): number {
  let end = 0;
  for (let i = 0; i < blocks.length; i++) {
    end += blocks[i].height;
    if (end > limit) return i;
  }
  return -1;
}

export function planReflow(measured: MeasuredPage[]): ReflowOp[] {
  const pages: MeasuredPage[] = measured.map((p) => ({ ...p, blocks: [...p.blocks] }));
  const ops: ReflowOp[] = [];
  let counter = 0;
  let created = 0;
  const nextId = () => `${TEMP_ID_PREFIX}${counter++}`;

  for (let i = 0; i < pages.length; i++) {
    const page = pages[i];
    const limit = contentHeight(page.payload);
    const at = firstOverflow(page.blocks, limit);
    if (at < 0) continue;
    // A first block taller than the page stays, alone: moving it would only
    // overflow the next page the same way, and the blocks after it go on.
    const cut = at === 0 ? 1 : at;
    if (cut >= page.blocks.length) continue;

    let next = pages[i + 1];
    let createOp: CreatePageOp | null = null;
    if (!next) {
      if (created >= MAX_NEW_PAGES_PER_PASS) continue;
      const pageId = nextId();
      createOp = { op: "createPage", pageId, afterPageId: page.id, payload: structuredClone(page.payload) };
      next = { id: pageId, payload: structuredClone(page.payload), blocks: [] };
    }

    const stay = page.blocks.slice(0, cut);
    const move = page.blocks.slice(cut);
    const block = move[0];
    const split = block.split;
    if (at > 0 && split && split.tailHeight > 0) {
      const tailId = nextId();
      ops.push(splitOp(block, tailId, split));
      // The head keeps its place and is counted, so the tail is never pulled
      // back next to it and split again.
      stay.push({ key: block.key, type: block.type, height: Math.max(0, block.height - split.tailHeight) });
      move[0] = { key: tailId, type: block.type, height: split.tailHeight };
    }
    if (createOp) {
      ops.push(createOp);
      pages.splice(i + 1, 0, next);
      created++;
    }
    for (const moved of move) ops.push({ op: "move", blockKey: moved.key, targetPageId: next.id, position: "start" });
    page.blocks = stay;
    next.blocks = [...move, ...next.blocks];
  }

  for (let i = 0; i + 1 < pages.length; i++) {
    const page = pages[i];
    const next = pages[i + 1];
    const room = contentHeight(page.payload) - PULL_BACK_SLACK;
    while (next.blocks.length > 0 && sum(page.blocks) + next.blocks[0].height <= room) {
      const pulled = next.blocks.shift() as MeasuredBlock;
      page.blocks.push(pulled);
      ops.push({ op: "move", blockKey: pulled.key, targetPageId: page.id, position: "end" });
    }
  }
  return ops;
}
