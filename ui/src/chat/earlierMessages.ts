// A stored conversation opens with only its newest messages loaded. Older
// ones come a page at a time as the reader nears the top of what is
// loaded, and all at once when they search it, so a find covers the whole
// conversation as it always has.
import { useEffect, type RefObject } from "react";

import type { ChatTab } from "../services/chat/types";

/** How close to the top of the loaded messages, in screens, the next page is asked for. */
export const NEAR_TOP_SCREENS = 3;

export function useEarlierMessages(
  list: RefObject<HTMLElement | null>,
  tab: ChatTab,
  searching: boolean,
  loadEarlier: (tabId: string, all?: boolean) => Promise<void>,
): () => void {
  const more = tab.earlier !== undefined;
  // A hidden list (no height) asks for nothing.
  const check = () => {
    const el = list.current;
    if (more && el && el.clientHeight > 0 && el.scrollTop < NEAR_TOP_SCREENS * el.clientHeight) void loadEarlier(tab.id);
  };
  // After each page (and on opening) the reader may still be near the top: a short page asks for the next.
  useEffect(check, [more, tab.earlier]);
  useEffect(() => {
    if (searching && more) void loadEarlier(tab.id, true);
  }, [searching, more]);
  return check;
}
