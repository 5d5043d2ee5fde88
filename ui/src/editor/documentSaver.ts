// Writing the open document's editor JSON through the shared save writer:
// one write per document in flight, only the newest text sent next, and a
// text equal to the last one written is not sent again.
import { api } from "../api";
import { createSaveWriter, type WriteState } from "../shell/saveWriter";

type Listener = (docId: string, state: WriteState) => void;
const listeners = new Set<Listener>();
const lastWritten = new Map<string, string>();

const writer = createSaveWriter<string>({
  commands: {
    update: async (id, content) => {
      await api.updateDocument(id, undefined, content);
      lastWritten.set(id, content);
    },
  },
  onState: (id, state) => {
    for (const l of [...listeners]) l(id, state);
  },
  onError: (_id, err) => console.error("Autosave failed:", err),
});

export function onDocumentSaveState(listener: Listener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** The content as loaded from the backend, so an unchanged text is not written back. */
export function noteStoredContent(docId: string, content: string): void {
  lastWritten.set(docId, content);
}

export function saveDocumentContent(docId: string, content: string): Promise<void> {
  if (content === "" || lastWritten.get(docId) === content) return Promise.resolve();
  return writer.save(docId, content);
}

export function flushDocumentSaves(docId?: string): Promise<void> {
  return writer.flush(docId);
}

export function documentSaveState(docId: string): WriteState | undefined {
  return writer.stateOf(docId);
}
