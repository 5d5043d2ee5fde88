// Writing an open document through the shared save writer: one write per
// document in flight, the newest content and title sent next (a title typed
// while the content waits is sent with it, never dropped), a content equal
// to the stored one not sent again. Every write names the `updated_at` this
// page last read or wrote, so a document someone else changed meanwhile is
// refused by the backend rather than written over.
import { api } from "../api";
import { isChangedElsewhere } from "../api/api";
import { createSaveWriter } from "../services/saveWriter";

export interface DocumentPatch {
  content?: string;
  title?: string;
}

export interface StoredDocument {
  content: string;
  updated_at: string | null;
}

/** How the last write of a document ended. */
export type SaveOutcome = { ok: true } | { ok: false; error: string; conflict: boolean };

const storedContent = new Map<string, string>();
const knownUpdatedAt = new Map<string, string>();
// Fields waiting for the next write, merged so one field never drops another.
const queued = new Map<string, DocumentPatch>();

function readUpdatedAt(answer: unknown): string | null {
  const at = (answer as { updated_at?: unknown } | null)?.updated_at;
  return typeof at === "string" && at !== "" ? at : null;
}

// Answers can arrive out of order (a reload beside a write), so of two
// times that can be compared the newer is kept; otherwise the latest answer.
function noteUpdatedAt(docId: string, at: string | null): void {
  if (at === null) return;
  const known = knownUpdatedAt.get(docId);
  if (known !== undefined) {
    const a = Date.parse(known);
    const b = Date.parse(at);
    if (Number.isFinite(a) && Number.isFinite(b) && b < a) return;
  }
  knownUpdatedAt.set(docId, at);
}

function updateDocument(id: string, patch: DocumentPatch, expectedUpdatedAt: string | undefined): Promise<unknown> {
  return api.updateDocument(id, patch.title, patch.content, undefined, undefined, expectedUpdatedAt);
}

const writer = createSaveWriter<DocumentPatch>({
  commands: {
    update: async (id, patch) => {
      // What this write carries leaves the queue; anything typed since stays for the next one.
      const waiting = queued.get(id);
      if (waiting) {
        if (waiting.content === patch.content) delete waiting.content;
        if (waiting.title === patch.title) delete waiting.title;
        if (waiting.content === undefined && waiting.title === undefined) queued.delete(id);
      }
      // Compared only now, when every earlier write has answered.
      const send: DocumentPatch = {};
      if (patch.title !== undefined) send.title = patch.title;
      if (patch.content !== undefined && patch.content !== storedContent.get(id)) send.content = patch.content;
      if (send.title === undefined && send.content === undefined) return;
      const answer = await updateDocument(id, send, knownUpdatedAt.get(id));
      if (send.content !== undefined) storedContent.set(id, send.content);
      noteUpdatedAt(id, readUpdatedAt(answer));
    },
  },
  onError: (_id, err) => console.error("Autosave failed:", err),
});

/** The record as read from the backend: its content is not written back unchanged, its time is sent with the next write. */
export function noteStoredDocument(docId: string, record: StoredDocument): void {
  storedContent.set(docId, record.content);
  knownUpdatedAt.delete(docId);
  noteUpdatedAt(docId, record.updated_at);
}

export function storedUpdatedAt(docId: string): string | null {
  return knownUpdatedAt.get(docId) ?? null;
}

function outcomeOf(docId: string): SaveOutcome {
  const state = writer.stateOf(docId);
  if (state?.state !== "failed") return { ok: true };
  return { ok: false, error: state.error, conflict: isChangedElsewhere(state.error) };
}

/** Queues the fields; resolves with how the write that carried them (or a newer one) ended. */
export async function saveDocument(docId: string, patch: DocumentPatch): Promise<SaveOutcome> {
  const next: DocumentPatch = { ...queued.get(docId) };
  if (patch.title !== undefined) next.title = patch.title;
  if (patch.content !== undefined && patch.content !== "") next.content = patch.content;
  // Nothing to send: the stored text is this one, and no write in flight may change it.
  const unchanged = next.content === undefined || (!writer.isBusy(docId) && next.content === storedContent.get(docId));
  if (next.title === undefined && unchanged) {
    await writer.flush(docId);
    // The stored text is the page's own: whatever failed before, nothing is unsaved.
    return next.content === undefined ? outcomeOf(docId) : { ok: true };
  }
  queued.set(docId, next);
  await writer.save(docId, { ...next });
  return outcomeOf(docId);
}
