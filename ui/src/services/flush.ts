// Save handlers run when the window is hidden or closed, so a pending
// edit is written at once rather than lost with the page.

const handlers = new Set<() => void>();

export function registerFlushHandler(handler: () => void): () => void {
  // A wrapper, so the same function registered twice runs twice and each
  // registration is removed on its own.
  const entry = () => handler();
  handlers.add(entry);
  return () => {
    handlers.delete(entry);
  };
}

export function runFlushHandlers(): void {
  for (const handler of [...handlers]) {
    try {
      handler();
    } catch {
      // One failing handler does not keep the others from saving.
    }
  }
}

let installed = false;

export function installLeaveFlush(win: Window = window): void {
  if (installed) return;
  installed = true;
  win.addEventListener("pagehide", runFlushHandlers);
  win.addEventListener("beforeunload", runFlushHandlers);
  win.document.addEventListener("visibilitychange", () => {
    if (win.document.visibilityState === "hidden") runFlushHandlers();
  });
}
