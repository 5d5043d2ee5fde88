// The grid's drawn rows and columns, following the scroll. A scroll event
// only reads the offsets and compares them with the drawn spans; the page
// is rendered again only when a span has to move, and then as a transition
// while the view is still inside the drawn lines, so a scroll frame rarely
// does more than an idle one.
import { startTransition, useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { whenIdle } from "../idle";
import { covers, linesIn, NO_LINES, sameSpan, spanFor, type LineSpan, type WindowMargins } from "./lineWindow";

export interface AxisGeometry {
  /** Running starts of the lines (count + 1 entries). */
  starts: Float64Array;
  count: number;
  /** What the sticky headers and frozen lines cover at the view's start, in pixels. */
  inset: number;
}

export interface LineWindows {
  rows: LineSpan;
  cols: LineSpan;
}

// Until the first paint is done, only a little beyond the view is drawn;
// then the margins grow while the page is idle.
const FIRST_ROWS: WindowMargins = { lead: 8, trail: 2, slack: 2 };
const FIRST_COLS: WindowMargins = { lead: 2, trail: 1, slack: 1 };
// Rows ahead of the view: the span moves once `lead - slack` rows have
// come into view, so at a fast scroll (three rows a frame) one frame in
// four lays out a dozen new rows and the others nothing, while the rows
// still ahead give the render a few frames to catch up. Every drawn row is
// laid out and painted again when an edit changes a value in it (an edit
// of the cell a running total starts from changes them all), so no more
// are drawn beyond the view than the scroll needs.
const ROWS: WindowMargins = { lead: 24, trail: 8, slack: 12 };
const COLS: WindowMargins = { lead: 6, trail: 2, slack: 1 };

export function useLineWindows(ref: RefObject<HTMLElement | null>, rows: AxisGeometry, cols: AxisGeometry): LineWindows {
  const geometry = useRef({ rows, cols });
  geometry.current = { rows, cols };
  // Nothing until the view is measured, before the first paint: a guess drawn first would be laid out and drawn again.
  const [windows, setWindows] = useState<LineWindows>({ rows: NO_LINES, cols: NO_LINES });
  // The spans last asked for, which a pending transition may not have drawn yet, and those drawn.
  const asked = useRef(windows);
  const drawn = useRef(windows);
  useLayoutEffect(() => {
    drawn.current = windows;
  }, [windows]);
  const [settled, setSettled] = useState(false);
  const settledRef = useRef(settled);
  settledRef.current = settled;
  const motion = useRef({ top: 0, left: 0, down: 1 as 1 | -1, right: 1 as 1 | -1 });

  const update = useCallback((urgent: boolean) => {
    const el = ref.current;
    if (!el) return;
    const { rows: r, cols: c } = geometry.current;
    const top = el.scrollTop;
    const left = el.scrollLeft;
    const m = motion.current;
    if (top !== m.top) m.down = top > m.top ? 1 : -1;
    if (left !== m.left) m.right = left > m.left ? 1 : -1;
    m.top = top;
    m.left = left;
    const wide = settledRef.current;
    const viewH = Math.max(0, el.clientHeight - r.inset);
    const viewW = Math.max(0, el.clientWidth - c.inset);
    const before = asked.current;
    const next: LineWindows = {
      rows: spanFor(r.starts, r.count, top, top + viewH, before.rows, m.down, wide ? ROWS : FIRST_ROWS),
      cols: spanFor(c.starts, c.count, left, left + viewW, before.cols, m.right, wide ? COLS : FIRST_COLS),
    };
    if (sameSpan(next.rows, before.rows) && sameSpan(next.cols, before.cols)) return;
    asked.current = next;
    // A view outside what is drawn must be drawn now; a span moved ahead of the view can wait its turn.
    const seenRows = linesIn(r.starts, r.count, top, top + viewH);
    const seenCols = linesIn(c.starts, c.count, left, left + viewW);
    const now = drawn.current;
    const inside = covers(now.rows, seenRows.first, seenRows.last) && covers(now.cols, seenCols.first, seenCols.last);
    if (urgent || !inside) setWindows(next);
    else startTransition(() => setWindows(next));
  }, [ref]);

  // Lines added or removed, sizes changed, headers grown: the spans are checked before the paint.
  useLayoutEffect(() => update(true), [update, rows.starts, rows.count, rows.inset, cols.starts, cols.count, cols.inset, settled]);

  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const onScroll = () => update(false);
    el.addEventListener("scroll", onScroll, { passive: true });
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(() => update(false)) : null;
    observer?.observe(el);
    const idle = whenIdle(() => setSettled(true));
    return () => {
      el.removeEventListener("scroll", onScroll);
      observer?.disconnect();
      idle.cancel();
    };
  }, [ref, update]);

  return windows;
}
