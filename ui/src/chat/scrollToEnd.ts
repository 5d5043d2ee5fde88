import { useEffect, useLayoutEffect, useRef, type RefObject, type UIEvent } from "react";

// How close to its end a reader counts as following the conversation.
export const NEAR_BOTTOM_PX = 96;

// Further than this from the end, going there jumps instead of scrolling
// smoothly through a long conversation.
const SMOOTH_MAX_PX = 4000;

// Scrolls a list to its end; smooth where the engine can.
export function scrollToEnd(el: HTMLElement, smooth: boolean): void {
  const far = el.scrollHeight - el.scrollTop - el.clientHeight > SMOOTH_MAX_PX;
  if (smooth && !far && typeof el.scrollTo === "function") el.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
  else el.scrollTop = el.scrollHeight;
}

// Keeps a message list at its end as it grows: smoothly when nothing
// streams (a turn ended), at once when the list is opened and while an
// answer streams, and then only while the reader is near the end, so
// scrolling up to read is not undone by the next piece. `growth` holds
// what changes when the list grows (always the same number of entries).
export function useFollowEnd<T extends HTMLElement>(running: boolean, growth: readonly unknown[]) {
  const list = useRef<T>(null);
  const following = useRef(true);
  // The element last brought to its end: a new one is a list just opened.
  const shown = useRef<T | null>(null);
  useEffect(() => {
    const el = list.current;
    if (!el) return;
    const opened = shown.current !== el;
    shown.current = el;
    if (opened) {
      following.current = true;
      scrollToEnd(el, false);
    } else if (!running) scrollToEnd(el, true);
    else if (following.current) scrollToEnd(el, false);
  }, [running, ...growth]);
  const onScroll = (e: UIEvent<T>) => {
    const el = e.currentTarget;
    following.current = el.scrollHeight - el.scrollTop - el.clientHeight < NEAR_BOTTOM_PX;
  };
  return { list, onScroll, following };
}

// A windowed list learns its messages' heights as it draws them, so its
// height changes without anything arriving: a reader at the end stays there.
export function useStayAtEnd(list: RefObject<HTMLElement | null>, following: RefObject<boolean>, height: number): void {
  useLayoutEffect(() => {
    const el = list.current;
    if (el && following.current) el.scrollTop = el.scrollHeight;
  }, [height]);
}
