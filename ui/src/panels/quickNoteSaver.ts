// Saving quick notes to the notes library. One save runs per note at a
// time; edits made meanwhile wait and go out next as an update, so a note
// is created once. A note shows "saved" only after its write succeeded;
// a failure is logged and the note stays marked until a later save works.

export type SaveState = "idle" | "saving" | "saved" | "failed";

export interface QuickNoteDraft {
  id: string;
  content: string;
  projectId: string | null;
}

export interface NoteSaverDeps {
  createNote: (title: string, content: string, scopeId: string | null) => Promise<unknown>;
  updateNote: (id: string, title: string, content: string) => Promise<unknown>;
  assignNote: (id: string, scopeId: string | null) => Promise<unknown>;
  onState: (noteId: string, state: SaveState) => void;
  onServerId: (noteId: string, serverId: string) => void;
}

export const TITLE_MAX = 50;

// The first line, cut to 50 characters, or "Untitled".
export function quickNoteTitle(content: string): string {
  const first = content.split("\n", 1)[0];
  const cut = Array.from(first).slice(0, TITLE_MAX).join("");
  return cut === "" ? "Untitled" : cut;
}

interface Entry {
  serverId: string | null;
  running: Promise<void> | null;
  next: QuickNoteDraft | null;
  failed: boolean;
}

function idOf(answer: unknown): string | null {
  const id = (answer as { id?: unknown } | null)?.id;
  return typeof id === "string" && id !== "" ? id : null;
}

export function createNoteSaver(deps: NoteSaverDeps) {
  const entries = new Map<string, Entry>();
  const entry = (id: string): Entry => {
    let e = entries.get(id);
    if (!e) {
      e = { serverId: null, running: null, next: null, failed: false };
      entries.set(id, e);
    }
    return e;
  };

  async function write(e: Entry, draft: QuickNoteDraft): Promise<void> {
    const title = quickNoteTitle(draft.content);
    if (e.serverId) {
      await deps.updateNote(e.serverId, title, draft.content);
    } else {
      let created: unknown;
      try {
        created = await deps.createNote(title, draft.content, draft.projectId);
      } catch {
        created = await deps.createNote(title, draft.content, draft.projectId);
      }
      const id = idOf(created);
      if (!id) throw new Error("create_note answered no id");
      e.serverId = id;
      deps.onServerId(draft.id, id);
    }
    await deps.assignNote(e.serverId, draft.projectId);
  }

  async function drain(e: Entry): Promise<void> {
    while (e.next) {
      const draft = e.next;
      e.next = null;
      deps.onState(draft.id, "saving");
      try {
        await write(e, draft);
        e.failed = false;
        if (!e.next) deps.onState(draft.id, "saved");
      } catch (err) {
        console.error("Quick note save failed:", err);
        e.failed = true;
        if (!e.next) deps.onState(draft.id, "failed");
      }
    }
  }

  // Saves the draft; resolves when it (or a later draft of the same note)
  // has been written or has failed.
  function save(draft: QuickNoteDraft): Promise<void> {
    const e = entry(draft.id);
    if (draft.content.trim() === "") {
      // Nothing to store; an edit still waiting is superseded.
      e.next = null;
      e.failed = false;
      if (!e.running) deps.onState(draft.id, "idle");
      return e.running ?? Promise.resolve();
    }
    e.next = { ...draft };
    if (!e.running) {
      e.running = drain(e).finally(() => {
        e.running = null;
      });
    }
    return e.running;
  }

  return {
    save,
    hasFailed: (noteId: string) => entries.get(noteId)?.failed === true,
    serverId: (noteId: string) => entries.get(noteId)?.serverId ?? null,
    // Stored already: its project can be changed directly.
    adopt(noteId: string, serverId: string) {
      entry(noteId).serverId = serverId;
    },
  };
}

export type NoteSaver = ReturnType<typeof createNoteSaver>;
