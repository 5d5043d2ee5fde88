import { useLayoutEffect, type RefObject } from "react";

// A text box one row high when empty, growing with its text up to `maxPx`.
// `shown` re-measures a box that was just put on the page.
export function useAutoGrow(box: RefObject<HTMLTextAreaElement | null>, text: string, maxPx: number, shown = true) {
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    el.style.height = "auto";
    if (text) el.style.height = `${Math.min(el.scrollHeight, maxPx)}px`;
  }, [box, text, maxPx, shown]);
}
