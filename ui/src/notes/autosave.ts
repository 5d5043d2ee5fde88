// The open note's write timing: a change (re)starts a 1,000 ms timer; Back
// and unmount cancel it and write at once; the leave flush writes only when
// something is waiting (a pending timer, or a write that failed). Where a
// write goes, and in which order, is the save writer's job.
export type WriteReason = "autosave" | "back" | "unmount" | "flush";

export interface NoteAutosaveOptions {
  delayMs: number;
  /** Writes the note; answers whether it was stored. */
  write: (id: string, html: string, reason: WriteReason) => Promise<boolean>;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface NoteAutosave {
  /** The editor changed the note `id`; `read` gives its HTML when the write happens. */
  changed(id: string, read: () => string): void;
  /** Cancels a pending timer and writes at once (Back, unmount). */
  writeNow(id: string, html: string, reason: WriteReason): Promise<boolean>;
  /** Writes only what is waiting; answers whether it wrote. */
  flush(): boolean;
  cancel(): void;
  pending(): boolean;
}

export function createNoteAutosave(options: NoteAutosaveOptions): NoteAutosave {
  const setTimer = options.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = options.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
  let timer: unknown = null;
  let target: { id: string; read: () => string } | null = null;
  // The last note whose write failed, with a way to read it again.
  let failed: { id: string; read: () => string } | null = null;

  const cancel = () => {
    if (timer !== null) clearTimer(timer);
    timer = null;
  };

  const write = async (id: string, html: string, reason: WriteReason, read: () => string) => {
    const ok = await options.write(id, html, reason);
    if (ok) {
      if (failed?.id === id) failed = null;
    } else {
      failed = { id, read };
    }
    return ok;
  };

  return {
    changed(id, read) {
      cancel();
      target = { id, read };
      timer = setTimer(() => {
        timer = null;
        const t = target!;
        void write(t.id, t.read(), "autosave", t.read);
      }, options.delayMs);
    },
    writeNow(id, html, reason) {
      cancel();
      return write(id, html, reason, () => html);
    },
    flush() {
      const waiting = timer !== null ? target : failed;
      if (!waiting) return false;
      cancel();
      void write(waiting.id, waiting.read(), "flush", waiting.read);
      return true;
    },
    cancel,
    pending: () => timer !== null,
  };
}
