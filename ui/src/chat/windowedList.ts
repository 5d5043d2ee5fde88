import { useRef, type RefObject } from "react";
import { useMessageFind, useRevealFound } from "./messageFind";
import { useMessageWindow } from "./messageWindow";
import { useStayAtEnd } from "./scrollToEnd";
import { useSelectionAcross } from "./selectionAcross";
import type { ChatMessage } from "../services/chat/types";

/** How a list lays out its messages, as its style sets it. */
export interface ListLayout {
  estimate: number;
  gap: number;
  offset: number;
}

/**
 * A message list that draws only what is in view: the window, the page's
 * own find over every message (`globalFind`: Ctrl+F anywhere on the page,
 * else only inside the list), selections that reach undrawn messages, and
 * the reader's place kept when older messages are loaded above.
 * Both the chat page and the side chat draw their lists through it.
 */
export function useWindowedList(
  list: RefObject<HTMLDivElement | null>,
  visible: readonly ChatMessage[],
  following: RefObject<boolean>,
  layout: ListLayout,
  globalFind: boolean,
) {
  const viewStart = useRef<() => number>(() => 0);
  const find = useMessageFind(visible, () => viewStart.current(), globalFind);
  const selection = useSelectionAcross(list, visible);
  const pinned = find.found >= 0 ? [...selection.pinned, find.found] : selection.pinned;
  const virtual = useMessageWindow(list, visible, { ...layout, pinned });
  viewStart.current = () => virtual.range?.startIndex ?? 0;
  useStayAtEnd(list, following, virtual.getTotalSize());
  // Going to a match leaves the end: heights measured on the way (or older
  // messages a find loaded above) must not pull the list back there.
  useRevealFound(find, list, (i) => {
    following.current = false;
    virtual.scrollToIndex(i, { align: "center" });
  });
  return { find, selection, virtual };
}
