// Starts the interface: global error reporting, the stored font size,
// then the shell inside the history router. The bridge object is settled
// first (importing the api layer does it), so every module that looks for
// it finds it. The first render waits for the routed page's module (the
// entry page asked for its files early; the frame is drawn meanwhile), so
// that it draws the shell and the page together: a page that suspended
// there would be revealed only after React's fallback throttle.
import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { BrowserRouter } from "react-router";

import "../api";
import { App } from "../shell/App";
import { installGlobalErrorHandlers } from "../shell/errorHandlers";
import { applyFontSize, getFontSize } from "../services/fontSize";
import { pageForPath } from "../shell/pagePaths";
import { PAGES } from "../shell/pages";

// The longest the first render waits for the page's module: past it the
// shell is drawn and the page follows when it comes.
export const PAGE_WAIT_MS = 1000;

/** Waits, within PAGE_WAIT_MS, for the module of the page `pathname` shows; a failed load is left to the page's own render. */
export async function routedPageLoaded(pathname: string): Promise<void> {
  const page = pageForPath(pathname);
  if (!page) return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, PAGE_WAIT_MS);
  });
  try {
    await Promise.race([PAGES[page]().then(() => undefined, () => undefined), limit]);
  } finally {
    clearTimeout(timer);
  }
}

// The root element may hold the entry page's frame (see frameMarkup.tsx):
// the first render replaces it.
export async function mountInterface(element: HTMLElement | null = document.getElementById("root")): Promise<Root | null> {
  installGlobalErrorHandlers();
  applyFontSize(getFontSize());
  if (!element) return null;
  await routedPageLoaded(window.location.pathname);
  const root = createRoot(element);
  root.render(
    <StrictMode>
      <BrowserRouter>
        <App />
      </BrowserRouter>
    </StrictMode>,
  );
  return root;
}
