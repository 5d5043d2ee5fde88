// Saving quick notes to the notes library through the shared save writer.
// One save runs per note at a time; edits made meanwhile wait and go out
// next as an update, so a note is created once, and a failed create is not
// sent again until the next save asks for it. A note shows "saved" only
// after its write succeeded; a failure is logged and the note stays marked
// until a later save works.
import { createSaveWriter } from "../services/saveWriter";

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

export function createNoteSaver(deps: NoteSaverDeps) {
  // Keys are the panel's own note ids; the record id is the writer's to keep.
  const writer = createSaveWriter<QuickNoteDraft>({
    keysAreNew: true,
    commands: {
      create: (d) => deps.createNote(quickNoteTitle(d.content), d.content, d.projectId),
      update: (id, d) => deps.updateNote(id, quickNoteTitle(d.content), d.content),
      afterWrite: (id, d) => deps.assignNote(id, d.projectId),
    },
    noIdError: "create_note answered no id",
    onCreated: (noteId, serverId) => deps.onServerId(noteId, serverId),
    onState: (noteId, s) => deps.onState(noteId, s.state),
    onError: (_noteId, err) => console.error("Quick note save failed:", err),
  });

  // Saves the draft; resolves when it (or a later draft of the same note)
  // has been written or has failed.
  function save(draft: QuickNoteDraft): Promise<void> {
    if (draft.content.trim() === "") {
      // Nothing to store; an edit still waiting is superseded.
      const running = writer.discardPending(draft.id);
      if (!writer.isBusy(draft.id)) deps.onState(draft.id, "idle");
      return running;
    }
    return writer.save(draft.id, { ...draft });
  }

  return {
    save,
    hasFailed: (noteId: string) => writer.stateOf(noteId)?.state === "failed",
    serverId: (noteId: string) => writer.recordId(noteId),
    // Stored already: its project can be changed directly.
    adopt(noteId: string, serverId: string) {
      writer.adopt(noteId, serverId);
    },
  };
}

export type NoteSaver = ReturnType<typeof createNoteSaver>;
