// Work done in slices while the page is idle, so a key pressed meanwhile
// waits no longer than a slice.

export interface IdleHandle {
  cancel(): void;
}

/** A slice's length at most. */
export const SLICE_MS = 4;

/**
 * Runs `work` once the page is idle, handing it a clock that says whether
 * its slice has time left. Without idle callbacks (WebKit) the slice is a
 * short task of its own after the next frame, so it never holds back the
 * paint of the change that asked for it.
 */
export function whenIdle(work: (hasTime: () => boolean) => void): IdleHandle {
  if (typeof requestIdleCallback === "function") {
    const id = requestIdleCallback((deadline) => {
      const end = performance.now() + SLICE_MS;
      work(() => deadline.timeRemaining() > 1 && performance.now() < end);
    });
    return { cancel: () => cancelIdleCallback(id) };
  }
  let timer: ReturnType<typeof setTimeout> | null = null;
  let cancelled = false;
  const start = () => {
    if (cancelled) return;
    timer = setTimeout(() => {
      const end = performance.now() + SLICE_MS;
      work(() => performance.now() < end);
    }, 0);
  };
  if (typeof requestAnimationFrame === "function" && typeof document !== "undefined" && document.visibilityState === "visible") {
    requestAnimationFrame(start);
  } else start();
  return {
    cancel() {
      cancelled = true;
      if (timer !== null) clearTimeout(timer);
    },
  };
}
