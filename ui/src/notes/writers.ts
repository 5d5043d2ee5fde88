// The Notes page's writers live at module level: a navigation reset
// remounts the page, and two writers for one note would race again.
import { api, callBackend } from "../api";
import { createSaveWriter } from "../shell/saveWriter";
import { rememberRecord } from "./fullContent";
import { modelNotesArgs, type ModelNotes } from "./modelNotes";

// Content and title are separate records of the loop: a title save must not
// replace a content write that is still waiting.
export const noteContentWriter = createSaveWriter<string>({
  commands: { update: async (id, content) => rememberRecord(await api.updateNote(id, undefined, content)) },
});

export const noteTitleWriter = createSaveWriter<string>({
  commands: { update: async (id, title) => rememberRecord(await api.updateNote(id, title)) },
});

export const MODEL_NOTES_KEY = "model-notes";

export const modelNotesWriter = createSaveWriter<ModelNotes>({
  commands: { update: (_key, notes) => callBackend("model_notes_set", modelNotesArgs(notes)) },
});
