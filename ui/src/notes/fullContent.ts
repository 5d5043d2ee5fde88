// The whole stored content of notes the page has read or written, keyed by
// id and valid for the update time it was stored with. The list carries
// only 120-character previews; search and the editor work on these.
import { noteFromRecord } from "./model";

interface Entry {
  content: string;
  updatedAt: string;
}

const entries = new Map<string, Entry>();

/** Remembers a whole note record (get_note, create_note, update_note answers). */
export function rememberRecord(answer: unknown): void {
  if (!answer || typeof answer !== "object") return;
  const n = noteFromRecord(answer as Record<string, unknown>);
  if (n.id !== "") entries.set(n.id, { content: n.content, updatedAt: n.updatedAt });
}

/** The whole content, when it is known for the note as listed at `updatedAt`. */
export function fullContentOf(id: string, updatedAt?: string): string | undefined {
  const e = entries.get(id);
  if (!e) return undefined;
  if (updatedAt !== undefined && e.updatedAt !== updatedAt) return undefined;
  return e.content;
}

export function forgetNote(id: string): void {
  entries.delete(id);
}

export function clearFullContent(): void {
  entries.clear();
}
