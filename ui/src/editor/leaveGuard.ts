// Leaving the Editor page within the application waits for the open
// document's write (through the shell's leave wait, which the sidebar and
// full navigations honour), so the page that comes next never starts before
// the newest text is stored. Links to other pages wait the same way.
import { useEffect, useRef } from "react";

import { registerLeaveWait, waitBeforeLeaving } from "../services/navigation";

/** The in-application address a click follows, or null for clicks the browser or another handler keeps. */
export function inAppHref(event: Pick<MouseEvent, "defaultPrevented" | "button" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey" | "target">, origin: string): string | null {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return null;
  const target = event.target as Element | null;
  const link = (typeof target?.closest === "function" ? target.closest("a[href]") : null) as HTMLAnchorElement | null;
  if (!link || link.hasAttribute("download") || (link.target !== "" && link.target !== "_self")) return null;
  // Links inside the document are the document's, never the page's way out.
  if (link.closest("[contenteditable='true']")) return null;
  let url: URL;
  try {
    url = new URL(link.href, origin);
  } catch {
    return null;
  }
  if (url.origin !== origin) return null;
  return url.pathname + url.search + url.hash;
}

/** While mounted: leaving waits for `finish`; clicks on in-application links wait for it before `navigate` takes them. */
export function useLeaveWait(finish: () => Promise<void>, navigate: (to: string) => void, current: string): void {
  const latest = useRef({ finish, navigate, current });
  latest.current = { finish, navigate, current };
  useEffect(() => {
    const unregister = registerLeaveWait(() => latest.current.finish());
    const onClick = (event: MouseEvent) => {
      const to = inAppHref(event, window.location.origin);
      if (to === null || to === latest.current.current) return;
      event.preventDefault();
      event.stopPropagation();
      void waitBeforeLeaving().then(() => latest.current.navigate(to));
    };
    // Captured on the document, before the router's own link handler.
    document.addEventListener("click", onClick, true);
    return () => {
      unregister();
      document.removeEventListener("click", onClick, true);
    };
  }, []);
}
