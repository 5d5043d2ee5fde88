// A message list draws only the messages in view plus a margin, so a
// conversation of thousands of messages opens and scrolls like a short one.
// Heights start as an estimate and are replaced by the drawn messages'
// measured heights; the rows before and after the drawn ones stand as
// padding, so the list's scroll height and the reader's place stay right,
// also when older messages are loaded above.
import { defaultRangeExtractor, measureElement, observeElementRect, useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";
import type { ReactNode, RefObject } from "react";

import type { ChatMessage } from "../services/chat/types";

/** Messages drawn beyond each edge of the view. */
export const WINDOW_OVERSCAN = 8;

// Before the list is laid out (or while it is hidden) it has no height;
// it then draws a screenful rather than nothing.
const UNLAID = { width: 800, height: 800 };

export interface WindowOptions {
  /** A message's height before it is drawn. */
  estimate: number;
  /** The gap between messages, as the list's style sets it. */
  gap: number;
  /** The distance from the scrolling element's top to the first message. */
  offset: number;
  /** Messages kept drawn wherever the view is (a selection's ends, a found match). */
  pinned: readonly number[];
}

export function useMessageWindow(
  list: RefObject<HTMLDivElement | null>,
  messages: readonly ChatMessage[],
  { estimate, gap, offset, pinned }: WindowOptions,
) {
  return useVirtualizer<HTMLDivElement, HTMLDivElement>({
    count: messages.length,
    getScrollElement: () => list.current,
    estimateSize: () => estimate,
    getItemKey: (i) => messages[i]?.id ?? i,
    overscan: WINDOW_OVERSCAN,
    // Older messages loaded above the ones shown keep the message in view
    // where it stood (the window moves by their heights, estimated and then
    // measured), instead of pushing it down.
    anchorTo: "end",
    gap,
    scrollMargin: offset,
    initialRect: UNLAID,
    observeElementRect: (instance, cb) => observeElementRect(instance, (rect) => cb(rect.height > 0 ? rect : UNLAID)),
    measureElement: (el, entry, instance) => measureElement(el, entry, instance) || estimate,
    rangeExtractor: (range: Range) => withPinned(defaultRangeExtractor(range), pinned, range.count),
  });
}

/** The drawn indexes with the pinned ones added, in order. */
export function withPinned(drawn: number[], pinned: readonly number[], count: number): number[] {
  const extra = pinned.filter((i) => i >= 0 && i < count && !drawn.includes(i));
  return extra.length === 0 ? drawn : [...drawn, ...extra].sort((a, b) => a - b);
}

type Windowed = Virtualizer<HTMLDivElement, HTMLDivElement>;

/**
 * The drawn messages in a column, with the heights of the ones not drawn
 * as padding above and below. Each row is measured as it is drawn.
 */
export function MessageWindow({
  window: virtual,
  className,
  rowClassName,
  found = -1,
  render,
}: {
  window: Windowed;
  className: string;
  rowClassName: string;
  /** The message holding the current find match, marked as such. */
  found?: number;
  render: (index: number) => ReactNode;
}) {
  const items = virtual.getVirtualItems();
  const total = virtual.getTotalSize();
  const margin = virtual.options.scrollMargin;
  const first = items[0];
  const last = items[items.length - 1];
  // Pinned rows far from the view leave gaps; those stand as spacers of their own.
  const rows: ReactNode[] = [];
  items.forEach((item, n) => {
    const before = items[n - 1];
    if (before && item.index !== before.index + 1) {
      rows.push(<div key={`gap-${item.index}`} aria-hidden="true" style={{ height: Math.max(0, item.start - before.end - 2 * virtual.options.gap) }} />);
    }
    rows.push(
      <div
        key={item.key}
        className={item.index === found ? `${rowClassName} ${rowClassName}--found` : rowClassName}
        data-index={item.index} ref={virtual.measureElement}>
        {render(item.index)}
      </div>,
    );
  });
  return (
    <div
      className={className}
      style={{
        paddingTop: first ? first.start - margin : 0,
        paddingBottom: last ? Math.max(0, total - (last.end - margin)) : 0,
      }}
    >
      {rows}
    </div>
  );
}
