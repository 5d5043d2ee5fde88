// Closing a popup: a mouse press outside its element, or Escape. Popups
// opened inside popups close one at a time, the innermost first.
import { useEffect, useRef, type RefObject } from "react";

const openStack: object[] = [];

export function useDismiss(box: RefObject<HTMLElement | null>, open: boolean, close: () => void, afterEscape?: () => void): void {
  const latest = useRef({ close, afterEscape });
  latest.current = { close, afterEscape };
  useEffect(() => {
    if (!open) return;
    const token = {};
    openStack.push(token);
    const onPress = (event: MouseEvent) => {
      const el = box.current;
      if (el && event.target instanceof Node && !el.contains(event.target)) latest.current.close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || openStack[openStack.length - 1] !== token) return;
      event.preventDefault();
      event.stopPropagation();
      latest.current.close();
      latest.current.afterEscape?.();
    };
    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("keydown", onKey, true);
    return () => {
      openStack.splice(openStack.indexOf(token), 1);
      document.removeEventListener("mousedown", onPress, true);
      document.removeEventListener("keydown", onKey, true);
    };
  }, [box, open]);
}
