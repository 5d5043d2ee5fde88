// The reflow plan: from the measured heights of every page's blocks, the
// splits, new pages, moves and emptied pages that make each page's content fit.
import { contentHeight, contentWidth, type PageSettings } from "../format/page";
import { MAX_NEW_PAGES_PER_PASS, PULL_BACK_SLACK, TEMP_ID_PREFIX } from "./constants";

export type SplitProposal =
  | { granularity: "text"; textNodeIndex: number; offset: number; tailHeight: number }
  | { granularity: "list"; afterChildKey: string; tailHeight: number };

export interface MeasuredBlock {
  key: string;
  /** Layout height plus top and bottom margins, in px. */
  height: number;
  type: string;
  /** Where the block is cut, read beforehand (the plan asks `splitAt` when it is not given). */
  split?: SplitProposal;
}

export interface MeasuredPage {
  id: string;
  payload: PageSettings;
  blocks: MeasuredBlock[];
  /** A page break starts the page: its blocks stay on it, and the page before overflows onto a page of its own. */
  breakBefore?: boolean;
}

/** Where a block is cut so that its head fills `space` px, or null when it cannot be. */
export type SplitAt = (block: MeasuredBlock, space: number) => SplitProposal | null;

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

/** A page that only held overflow of the pages before it, all of which went back to them. */
export interface RemovePageOp {
  op: "removePage";
  pageId: string;
}

export type ReflowOp = SplitOp | CreatePageOp | MoveOp | RemovePageOp;

const SPLITTABLE = new Set(["paragraph", "list"]);

const givenSplit: SplitAt = (block) => block.split ?? null;

function splitOp(block: MeasuredBlock, tailId: string, split: SplitProposal): SplitOp {
  const base = { op: "split" as const, blockKey: block.key, tailId, tailHeight: split.tailHeight };
  return split.granularity === "text"
    ? { ...base, textNodeIndex: split.textNodeIndex, offset: split.offset }
    : { ...base, afterChildKey: split.afterChildKey };
}

// A block of the flow with the page it stands on now (an index into the pass's pages).
interface FlowBlock {
  block: MeasuredBlock;
  from: number;
}

interface Slot {
  page: MeasuredPage;
  /** Index among the pass's pages; a page made in this pass has none. */
  index: number | null;
  used: number;
  blocks: FlowBlock[];
}

/**
 * The pages are laid out again run by run: a run is a page that starts the
 * document or a page break, with the pages that only continue it. Its blocks
 * fill its pages in order. A block stays on its page while it fits (its end
 * at most the content height); one from a later page comes back only with
 * 4 px to spare, so a layout that fits is left as it is. A paragraph or list
 * that crosses the bottom of its own page is cut there, unless it stands
 * first or is taller than a page; a block that does not fit goes on to the
 * next page, made after the run's last one when there is none (at most 8 a
 * pass; the rest waits on the last page for the next pass). A continuing page
 * left with nothing is removed. Blocks keep their order; only the page
 * boundaries move.
 */
export function planReflow(measured: MeasuredPage[], splitAt: SplitAt = givenSplit): ReflowOp[] {
  const creates: ReflowOp[] = [];
  const splits: ReflowOp[] = [];
  const moves: ReflowOp[] = [];
  const removals: ReflowOp[] = [];
  let counter = 0;
  let created = 0;
  const nextId = () => `${TEMP_ID_PREFIX}${counter++}`;

  for (let start = 0; start < measured.length; ) {
    let end = start + 1;
    while (end < measured.length && !measured[end].breakBefore) end++;

    const flow: FlowBlock[] = [];
    for (let i = start; i < end; i++) for (const block of measured[i].blocks) flow.push({ block, from: i });
    const slots: Slot[] = [{ page: measured[start], index: start, used: 0, blocks: [] }];
    let available = end - start;
    let full = false;

    const advance = (current: Slot): Slot | null => {
      const at = slots.indexOf(current) + 1;
      if (at < slots.length) return slots[at];
      if (at < available) {
        const index = start + at;
        slots.push({ page: measured[index], index, used: 0, blocks: [] });
        return slots[at];
      }
      if (created >= MAX_NEW_PAGES_PER_PASS) return null;
      const pageId = nextId();
      creates.push({ op: "createPage", pageId, afterPageId: current.page.id, payload: structuredClone(current.page.payload) });
      created++;
      available++;
      slots.push({ page: { id: pageId, payload: structuredClone(current.page.payload), blocks: [] }, index: null, used: 0, blocks: [] });
      return slots[at];
    };
    const place = (slot: Slot, item: FlowBlock) => {
      slot.blocks.push(item);
      slot.used += item.block.height;
    };

    let slot = slots[0];
    for (let k = 0; k < flow.length; k++) {
      let item = flow[k];
      for (;;) {
        if (slot.blocks.length === 0 || full) {
          place(slot, item);
          break;
        }
        const limit = contentHeight(slot.page.payload);
        const fromLater = slot.index !== null && item.from > slot.index;
        // A block drawn at another width would come back at another height: it stays.
        const fits = fromLater
          ? contentWidth(measured[item.from].payload) === contentWidth(slot.page.payload) && slot.used + item.block.height <= limit - PULL_BACK_SLACK
          : slot.used + item.block.height <= limit;
        if (fits) {
          place(slot, item);
          break;
        }
        // Cut on its own page only: a block is not cut to come back.
        if (item.from === slot.index && SPLITTABLE.has(item.block.type) && item.block.height <= limit) {
          const proposal = splitAt(item.block, limit - slot.used);
          if (proposal && proposal.tailHeight > 0) {
            const tailId = nextId();
            splits.push(splitOp(item.block, tailId, proposal));
            // The head keeps its place and is counted, so the tail is never pulled back next to it.
            place(slot, { block: { ...item.block, height: Math.max(0, item.block.height - proposal.tailHeight) }, from: item.from });
            item = { block: { key: tailId, type: item.block.type, height: proposal.tailHeight }, from: item.from };
          }
        }
        const next = advance(slot);
        if (next === null) {
          // No more pages this pass: the rest stays on the run's last page.
          full = true;
          continue;
        }
        slot = next;
      }
    }

    // Blocks put on an earlier page go to its end, on a later one to its start; both in order.
    for (const target of slots) {
      for (const { block, from } of target.blocks) {
        const fromPage = measured[from].id;
        if (fromPage === target.page.id && !block.key.startsWith(TEMP_ID_PREFIX)) continue;
        const later = target.index === null || target.index > from;
        moves.push({ op: "move", blockKey: block.key, targetPageId: target.page.id, position: later ? "start" : "end" });
      }
    }
    for (let i = start + 1; i < end; i++) {
      if (slots.some((s) => s.index === i)) continue;
      removals.push({ op: "removePage", pageId: measured[i].id });
    }
    start = end;
  }
  return [...splits, ...creates, ...moves, ...removals];
}
