// The model's standing notes: read by key (the backend answers them with
// keys in alphabetical order), tasks always with their four keys, and the
// panel's save timing (a context change waits 2,000 ms; a task change and
// the leave flush write at once).
export interface ModelTask {
  id: string;
  text: string;
  done: boolean;
  created_at: string;
}

export interface ModelNotes {
  context: string;
  tasks: ModelTask[];
}

export const EMPTY_MODEL_NOTES: ModelNotes = { context: "", tasks: [] };
export const CONTEXT_SAVE_DELAY_MS = 2000;

export function readModelNotes(answer: unknown): ModelNotes {
  const rec = (answer ?? {}) as Record<string, unknown>;
  const context = typeof rec.context === "string" ? rec.context : "";
  const tasks: ModelTask[] = [];
  if (Array.isArray(rec.tasks)) {
    for (const t of rec.tasks as Record<string, unknown>[]) {
      if (!t || typeof t !== "object") continue;
      if (typeof t.id !== "string" || typeof t.text !== "string") continue;
      tasks.push({
        id: t.id,
        text: t.text,
        done: t.done === true,
        created_at: typeof t.created_at === "string" ? t.created_at : "",
      });
    }
  }
  return { context, tasks };
}

/** The record as sent: every task with exactly its four keys, in order. */
export function modelNotesArgs(notes: ModelNotes): { context: string; tasks: ModelTask[] } {
  return {
    context: notes.context,
    tasks: notes.tasks.map((t) => ({ id: t.id, text: t.text, done: t.done, created_at: t.created_at })),
  };
}

export function newTask(text: string, now: Date = new Date(), uuid: () => string = () => crypto.randomUUID()): ModelTask | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  return { id: uuid(), text: trimmed, done: false, created_at: now.toISOString() };
}

export function taskCounts(notes: ModelNotes): { open: number; total: number } {
  return { open: notes.tasks.filter((t) => !t.done).length, total: notes.tasks.length };
}

export interface ModelNotesSaverOptions {
  save: (notes: ModelNotes) => void;
  delayMs?: number;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface ModelNotesSaver {
  /** The context changed: the latest notes are saved once the typing pauses. */
  contextChanged(latest: () => ModelNotes): void;
  /** A task changed: the notes are saved at once (a waiting context save goes with them). */
  saveNow(notes: ModelNotes): void;
  /** Saves at once only when a context save is waiting; answers whether it saved. */
  flush(): boolean;
  cancel(): void;
}

export function createModelNotesSaver(options: ModelNotesSaverOptions): ModelNotesSaver {
  const setTimer = options.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = options.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
  const delay = options.delayMs ?? CONTEXT_SAVE_DELAY_MS;
  let timer: unknown = null;
  let read: (() => ModelNotes) | null = null;
  const cancel = () => {
    if (timer !== null) clearTimer(timer);
    timer = null;
  };
  return {
    contextChanged(latest) {
      cancel();
      read = latest;
      timer = setTimer(() => {
        timer = null;
        options.save(latest());
      }, delay);
    },
    saveNow(notes) {
      cancel();
      options.save(notes);
    },
    flush() {
      if (timer === null || !read) return false;
      cancel();
      options.save(read());
      return true;
    },
    cancel,
  };
}
