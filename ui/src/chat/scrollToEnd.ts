import { useEffect, useRef, type UIEvent } from "react";

// How close to its end a reader counts as following the conversation.
export const NEAR_BOTTOM_PX = 96;

// Scrolls a list to its end; smooth where the engine can.
export function scrollToEnd(el: HTMLElement, smooth: boolean): void {
  if (smooth && typeof el.scrollTo === "function") el.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
  else el.scrollTop = el.scrollHeight;
}

// Keeps a message list at its end as it grows: smoothly when nothing
// streams (a turn ended, the list was opened), at once while an answer
// streams, and then only while the reader is near the end, so scrolling
// up to read is not undone by the next piece. `growth` holds what changes
// when the list grows (always the same number of entries).
export function useFollowEnd<T extends HTMLElement>(running: boolean, growth: readonly unknown[]) {
  const list = useRef<T>(null);
  const nearBottom = useRef(true);
  useEffect(() => {
    const el = list.current;
    if (!el) return;
    if (!running) scrollToEnd(el, true);
    else if (nearBottom.current) scrollToEnd(el, false);
  }, [running, ...growth]);
  const onScroll = (e: UIEvent<T>) => {
    const el = e.currentTarget;
    nearBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight < NEAR_BOTTOM_PX;
  };
  return { list, onScroll };
}
