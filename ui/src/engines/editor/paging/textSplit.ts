// Where a run of text nodes crosses a height limit: the last character
// offset that still ends at or above it. Layout is asked through `bottomOf`,
// so the rule is the same for the browser and for a test's fake lines.
import { MIN_TAIL_HEIGHT } from "./constants";

export interface TextLayout {
  /** Lengths of the paragraph's non-empty text nodes, in order. */
  lengths: number[];
  /** Bottom (on screen) of the text of node `index` from its start to `offset`. */
  bottomOf(index: number, offset: number): number;
  /**
   * Where in node `index` the text likely crosses `limit` (an offset, or null
   * when there is no telling). Only where the search starts: the cut found
   * is the one the halving finds.
   */
  guess?(index: number, limit: number): number | null;
}

export interface TextCut {
  textNodeIndex: number;
  offset: number;
}

/** The largest offset in 0..length whose text ends at or above `limit` (0 when none does). */
function lastFitting(layout: TextLayout, index: number, limit: number): number {
  let lo = 0;
  let hi = layout.lengths[index];
  const guess = layout.guess?.(index, limit);
  if (guess != null && guess > 0 && guess < hi) {
    // From a good guess the cut is found in two reads rather than a halving
    // of the whole run: steps double away from the guess until they pass the
    // cut, and the halving goes on between the last two.
    if (layout.bottomOf(index, guess) <= limit) {
      lo = guess;
      for (let step = 1; lo < hi; step *= 2) {
        const probe = Math.min(hi, lo + step);
        if (layout.bottomOf(index, probe) > limit) {
          hi = probe - 1;
          break;
        }
        lo = probe;
      }
    } else {
      hi = guess - 1;
      for (let step = 1; lo < hi; step *= 2) {
        const probe = hi + 1 - step;
        if (probe <= lo) break;
        if (layout.bottomOf(index, probe) <= limit) {
          lo = probe;
          break;
        }
        hi = probe - 1;
      }
    }
  }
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
