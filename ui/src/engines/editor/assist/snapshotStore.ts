// The last few versions of a document's editor JSON, kept in the webview's
// local storage so the user can go back to the text as it was before the
// chat agent changed it. Never written to the backend.
export interface SnapshotEntry {
  /** Milliseconds since the Unix epoch when the snapshot was taken. */
  ts: number;
  /** The editor JSON of the document. */
  json: string;
  /** Shown in the restore list. */
  label: string;
}

export const SNAPSHOT_KEY_PREFIX = "lumra-doc-snapshots:";
export const SNAPSHOT_LABEL = "Before LUMRA's edit";
export const MAX_SNAPSHOTS = 5;
export const MAX_SNAPSHOT_CHARS = 2_000_000;

/**
 * What became of one add: "stored" in local storage; "unchanged" when there
 * was nothing to keep (no id, empty, or the same as the newest); "too-large"
 * when it is over MAX_SNAPSHOT_CHARS and kept nowhere; "session" when storage
 * refused it even after older snapshots made room, so it is kept in memory
 * until the application closes.
 */
export type SnapshotOutcome = "stored" | "unchanged" | "too-large" | "session";

export interface SnapshotStoreApi {
  add(documentId: string, json: string, label: string): SnapshotOutcome;
  list(documentId: string): SnapshotEntry[];
}

export const snapshotKey = (documentId: string) => SNAPSHOT_KEY_PREFIX + documentId;

function readEntry(value: unknown): SnapshotEntry | null {
  if (typeof value !== "object" || value === null) return null;
  const { ts, json, label } = value as Record<string, unknown>;
  if (typeof json !== "string" || typeof ts !== "number" || !Number.isFinite(ts)) return null;
  return { ts, json, label: typeof label === "string" ? label : SNAPSHOT_LABEL };
}

/** The entries of a stored value; anything unreadable reads as no entries, bad entries are skipped. */
export function readSnapshots(raw: string | null): SnapshotEntry[] {
  if (raw === null) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return [];
    return parsed.map(readEntry).filter((e): e is SnapshotEntry => e !== null);
  } catch {
    return [];
  }
}

type StorageSource = () => Storage | null;

function defaultStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    // A webview without persistent storage may refuse the property itself.
    return null;
  }
}

function getItem(storage: Storage | null, key: string): string | null {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

function setItem(storage: Storage | null, key: string, value: string): boolean {
  if (!storage) return false;
  try {
    storage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

function snapshotKeysIn(storage: Storage): string[] {
  const keys: string[] = [];
  try {
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key !== null && key.startsWith(SNAPSHOT_KEY_PREFIX)) keys.push(key);
    }
  } catch {
    // No keys to evict from.
  }
  return keys;
}

// The index of the newest "Before LUMRA's edit" of a list (newest first),
// which making room never drops: it holds the text the agent's last edit
// replaced.
function protectedIndex(entries: readonly SnapshotEntry[]): number {
  return entries.findIndex((e) => e.label === SNAPSHOT_LABEL);
}

// The oldest entry of `entries` that making room may drop, from `from` on.
function oldestDroppable(entries: readonly SnapshotEntry[], from: number): number | null {
  const kept = protectedIndex(entries);
  let oldest: number | null = null;
  for (let i = from; i < entries.length; i++) {
    if (i === kept) continue;
    if (oldest === null || entries[i].ts < entries[oldest].ts) oldest = i;
  }
  return oldest;
}

// Drops one snapshot to make room for the list being written (whose first
// entry is the one being added): this document's oldest first, another
// document's oldest only when this one has none left to drop. False when
// nothing may be dropped.
function evictOldest(storage: Storage, ownKey: string, own: SnapshotEntry[]): boolean {
  const mine = oldestDroppable(own, 1);
  if (mine !== null) {
    own.splice(mine, 1);
    return true;
  }
  let oldest: { key: string; entries: SnapshotEntry[]; index: number } | null = null;
  for (const key of snapshotKeysIn(storage)) {
    if (key === ownKey) continue;
    const entries = readSnapshots(getItem(storage, key));
    const index = oldestDroppable(entries, 0);
    if (index !== null && (oldest === null || entries[index].ts < oldest.entries[oldest.index].ts)) oldest = { key, entries, index };
  }
  if (oldest === null) return false;
  const rest = oldest.entries.filter((_, i) => i !== oldest.index);
  try {
    if (rest.length === 0) storage.removeItem(oldest.key);
    else storage.setItem(oldest.key, JSON.stringify(rest));
  } catch {
    return false;
  }
  return true;
}

/**
 * A store over the given storage. Snapshots that storage refused are held in
 * memory per document, so losing the quota never loses the user's last
 * version for the rest of the session.
 */
export function createSnapshotStore(source: StorageSource = defaultStorage, now: () => number = Date.now): SnapshotStoreApi {
  const session = new Map<string, SnapshotEntry[]>();

  const list = (documentId: string): SnapshotEntry[] => {
    if (documentId === "") return [];
    const held = session.get(documentId);
    if (held) return held.map((e) => ({ ...e }));
    return readSnapshots(getItem(source(), snapshotKey(documentId)));
  };

  const add = (documentId: string, json: string, label: string): SnapshotOutcome => {
    if (documentId === "" || json === "") return "unchanged";
    if (json.length > MAX_SNAPSHOT_CHARS) return "too-large";
    const current = list(documentId);
    if (current.length > 0 && current[0].json === json) return "unchanged";
    const next = [{ ts: now(), json, label }, ...current].slice(0, MAX_SNAPSHOTS);
    const storage = source();
    const key = snapshotKey(documentId);
    if (storage) {
      // Making room may drop this document's older versions from storage;
      // the memory copy below still holds them all.
      const writing = [...next];
      for (;;) {
        if (setItem(storage, key, JSON.stringify(writing))) {
          session.delete(documentId);
          return "stored";
        }
        if (!evictOldest(storage, key, writing)) break;
      }
    }
    session.set(documentId, next);
    return "session";
  };

  return { add, list };
}

export const SnapshotStore: SnapshotStoreApi = createSnapshotStore();
