// Which lines of one axis of the grid are drawn: those in view and a margin
// around them. The drawn span moves in long steps, ahead of the view in the
// direction it goes, so most scroll frames change nothing in the page and
// the browser only moves what it has already painted.

/** Drawn lines, first to last (inclusive); `last < first` when none. */
export interface LineSpan {
  first: number;
  last: number;
}

export interface WindowMargins {
  /** Lines drawn beyond the view in the direction it moves. */
  lead: number;
  /** Lines drawn beyond the view behind it. */
  trail: number;
  /** The span moves once fewer than this many drawn lines are left ahead of the view. */
  slack: number;
}

export const NO_LINES: LineSpan = { first: 0, last: -1 };

/** The line whose extent holds `offset` (by the running starts), clamped to the lines there are. */
export function lineAt(starts: ArrayLike<number>, count: number, offset: number): number {
  if (count <= 0) return -1;
  let lo = 0;
  let hi = count - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** The lines a view from `from` to `to` shows, at least one. */
export function linesIn(starts: ArrayLike<number>, count: number, from: number, to: number): LineSpan {
  if (count <= 0) return NO_LINES;
  const first = lineAt(starts, count, from);
  return { first, last: Math.max(first, lineAt(starts, count, to)) };
}

/** Whether `span` draws every line from `first` to `last`. */
export const covers = (span: LineSpan, first: number, last: number) => span.first <= first && span.last >= last;

/**
 * The span to draw for a view from `from` to `to` (offsets on the axis, as
 * the running starts count them): `current` as long as it holds the view
 * with `slack` lines to spare on the side it moves to and is not much
 * longer than the view needs; else a new span
 * with `lead` lines beyond the view on the side it moves to (`direction`
 * 1 forward, -1 back) and `trail` on the other.
 */
export function spanFor(
  starts: ArrayLike<number>,
  count: number,
  from: number,
  to: number,
  current: LineSpan | null,
  direction: 1 | -1,
  margins: WindowMargins,
): LineSpan {
  if (count <= 0) return NO_LINES;
  const { first: v0, last: v1 } = linesIn(starts, count, from, to);
  if (current && current.last >= current.first && current.last < count) {
    const needFirst = Math.max(0, v0 - (direction < 0 ? margins.slack : 0));
    const needLast = Math.min(count - 1, v1 + (direction > 0 ? margins.slack : 0));
    // A span much longer than a view's (drawn for a taller view, or for printing) is cut back to size.
    const fits = current.last - current.first <= v1 - v0 + 2 * (margins.lead + margins.trail);
    if (fits && covers(current, needFirst, needLast)) return current;
  }
  const before = direction > 0 ? margins.trail : margins.lead;
  const after = direction > 0 ? margins.lead : margins.trail;
  return { first: Math.max(0, v0 - before), last: Math.min(count - 1, v1 + after) };
}

export const sameSpan = (a: LineSpan, b: LineSpan) => a.first === b.first && a.last === b.last;
