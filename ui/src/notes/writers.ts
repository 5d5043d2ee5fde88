// The Notes page's writers live at module level: a navigation reset
// remounts the page, and two writers for one note would race again.
import { api, callBackend } from "../api";
import { createSaveWriter } from "../services/saveWriter";
import { fullContentOf, rememberRecord } from "./fullContent";
import { noteFromRecord } from "./model";
import { modelNotesArgs, type ModelNotes } from "./modelNotes";

/** What one write of a note sends: its title and content go together, in one loop per note. */
export interface NoteFields {
  title: string;
  content: string;
}

// The `updated_at` of the copy this page holds of each note: the one it read
// when it opened the note, then each of its own writes' answers. A write is
// sent with it, and the store refuses it when someone wrote since.
const heldStamps = new Map<string, string>();

export function holdStamp(id: string, updatedAt: string): void {
  if (updatedAt !== "") heldStamps.set(id, updatedAt);
}

export function heldStamp(id: string): string | undefined {
  return heldStamps.get(id);
}

export function forgetStamp(id: string): void {
  heldStamps.delete(id);
  heldTitles.delete(id);
}

// The title of the copy held at each stamp, beside its content in fullContent.
const heldTitles = new Map<string, string>();

/** Takes a whole record a write or read answered: its content for search, its stamp for the next write. */
export function takeRecord(answer: unknown): void {
  rememberRecord(answer);
  if (!answer || typeof answer !== "object") return;
  const n = noteFromRecord(answer as Record<string, unknown>);
  if (n.id === "") return;
  holdStamp(n.id, n.updatedAt);
  heldTitles.set(n.id, n.title);
}

/**
 * Takes the answer of a change the page made beside the text (the note's
 * project), which moves the stored stamp on too. The page's copy takes the
 * new stamp only when the stored title and text are still the ones it
 * holds; had someone written them in between, the next save still finds out.
 */
export function takeSideWrite(id: string, answer: unknown): void {
  if (!answer || typeof answer !== "object") return;
  const held = heldStamp(id);
  const text = held === undefined ? undefined : fullContentOf(id, held);
  const n = noteFromRecord(answer as Record<string, unknown>);
  if (n.id !== id || text === undefined || n.content !== text || n.title !== heldTitles.get(id)) return;
  takeRecord(answer);
}

// Title and content are one value of the loop, so a title save never races
// a content save of the same note with the same stamp.
export const noteWriter = createSaveWriter<NoteFields>({
  commands: {
    update: async (id, { title, content }) => takeRecord(await api.updateNote(id, title, content, heldStamp(id))),
  },
});

export interface NoteCopy {
  title: string;
  content: string;
  scopeId: string | null;
}

// The user's text of a note changed elsewhere, kept as a note of its own:
// created once per conflict (the key), then updated.
export const noteCopyWriter = createSaveWriter<NoteCopy>({
  keysAreNew: true,
  commands: {
    create: async ({ title, content, scopeId }) => {
      const answer = await api.createNote(title, content, scopeId ?? undefined);
      takeRecord(answer);
      return answer;
    },
    update: async (id, { content }) => takeRecord(await api.updateNote(id, undefined, content)),
  },
});

export const copyTitleOf = (title: string) => `${title.trim() || "Untitled"} (your copy)`;

export const MODEL_NOTES_KEY = "model-notes";

export const modelNotesWriter = createSaveWriter<ModelNotes>({
  commands: { update: (_key, notes) => callBackend("model_notes_set", modelNotesArgs(notes)) },
});
