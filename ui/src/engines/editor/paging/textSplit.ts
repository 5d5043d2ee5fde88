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

export function findTextCut(layout: TextLayout, limit: number): TextCut | null {
  const { lengths } = layout;
  if (lengths.length === 0) return null;
  const last = lengths.length - 1;
  const bottom = layout.bottomOf(last, lengths[last]);
  if (bottom <= limit) return null;
  for (let i = 0; i < lengths.length; i++) {
    if (layout.bottomOf(i, lengths[i]) <= limit) continue;
    const offset = lastFitting(layout, i, limit);
    if (offset === 0 || offset === lengths[i]) return null;
    return { textNodeIndex: i, offset };
  }
  return null;
}

/** The outer height of a tail drawn `onScreen` px high at zoom `scale`, with the block's margins. */
export const tailHeightOf = (onScreen: number, scale: number, margins: number) => Math.max(MIN_TAIL_HEIGHT, onScreen / (scale || 1) + margins);
