// Where a run of text nodes crosses a height limit: the last character
// offset that still ends at or above it. Layout is asked through `bottomOf`,
// so the rule is the same for the browser and for a test's fake lines.
import { MIN_TAIL_HEIGHT } from "./constants";

export interface TextLayout {
  /** Lengths of the paragraph's non-empty text nodes, in order. */
  lengths: number[];
  /** Bottom (on screen) of the text of node `index` from its start to `offset`. */
  bottomOf(index: number, offset: number): number;
}

export interface TextCut {
  textNodeIndex: number;
  offset: number;
}

/** The largest offset in 0..length whose text ends at or above `limit` (0 when none does). */
function lastFitting(layout: TextLayout, index: number, limit: number): number {
  let lo = 0;
  let hi = layout.lengths[index];
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (layout.bottomOf(index, mid) <= limit) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * The cut: in the first text node whose text ends below the limit, at its
 * last offset that still ends above it. Text flows downward, so the nodes'
 * ends are found by halving too: a paragraph of many marked runs costs a few
 * reads of layout, not one per run.
 */
export function findTextCut(layout: TextLayout, limit: number): TextCut | null {
  const { lengths } = layout;
  if (lengths.length === 0) return null;
  const last = lengths.length - 1;
  if (layout.bottomOf(last, lengths[last]) <= limit) return null;
  // The first node ending below the limit: the last one does.
  let lo = 0;
  let hi = last;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (layout.bottomOf(mid, lengths[mid]) <= limit) lo = mid + 1;
    else hi = mid;
  }
  const offset = lastFitting(layout, lo, limit);
  if (offset === 0 || offset === lengths[lo]) return null;
  return { textNodeIndex: lo, offset };
}

/** The outer height of a tail drawn `onScreen` px high at zoom `scale`, with the block's margins. */
export const tailHeightOf = (onScreen: number, scale: number, margins: number) => Math.max(MIN_TAIL_HEIGHT, onScreen / (scale || 1) + margins);
