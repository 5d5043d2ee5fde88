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

interface BackgroundScheduler {
  postTask(task: () => void, options: { priority: "background"; signal?: AbortSignal }): Promise<unknown>;
}

const scheduler = (globalThis as { scheduler?: Partial<BackgroundScheduler> }).scheduler;
const inputPending = (globalThis as { navigator?: { scheduling?: { isInputPending?: () => boolean } } }).navigator?.scheduling;

/**
 * Runs the next slice of work already begun. Idle callbacks come once per
 * idle period, which lasts up to 50 ms on a page with nothing to draw: work
 * of a few slices then takes a third of a second to finish, and an edit
 * made meanwhile finds it undone. Where the browser has background tasks
 * they run whenever nothing else waits, so the work finishes in about its
 * own time; each slice still stops after SLICE_MS, sooner when a key or a
 * click waits. Elsewhere the slice waits for the next idle callback.
 */
export function whenIdleAgain(work: (hasTime: () => boolean) => void): IdleHandle {
  if (typeof scheduler?.postTask !== "function" || typeof AbortController !== "function") return whenIdle(work);
  const controller = new AbortController();
  scheduler
    .postTask(
      () => {
        const end = performance.now() + SLICE_MS;
        work(() => performance.now() < end && !inputPending?.isInputPending?.());
      },
      { priority: "background", signal: controller.signal },
    )
    // A cancelled slice's promise rejects with the abort; nothing waits for it.
    .catch(() => {});
  return { cancel: () => controller.abort() };
}
