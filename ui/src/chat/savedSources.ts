// Web sources the user saved from a search card, newest first, in local
// storage. A list that cannot be read is left as it is.
import { readStorage, writeStorage } from "../services/storage";
import type { Source } from "./toolResults";

export const SAVED_SOURCES_KEY = "lumra_saved_sources";

export interface SavedSource {
  id: string;
  title: string;
  url: string;
  snippet: string;
  savedAt: string;
  projectId: string | null;
}

export function saveSource(source: Source, projectId: string | null): void {
  try {
    const text = readStorage(SAVED_SOURCES_KEY);
    const list: unknown = text === null ? [] : JSON.parse(text);
    if (!Array.isArray(list)) return;
    if (list.some((s) => s && typeof s === "object" && (s as SavedSource).url === source.url)) return;
    const saved: SavedSource = {
      id: crypto.randomUUID(),
      title: source.title,
      url: source.url,
      snippet: source.snippet,
      savedAt: new Date().toISOString(),
      projectId,
    };
    writeStorage(SAVED_SOURCES_KEY, JSON.stringify([saved, ...list]));
  } catch {
    // An unreadable list: the source is simply not saved.
  }
}
