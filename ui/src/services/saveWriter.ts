// The one save loop of the interface. Per record key one write is in
// flight; changes made meanwhile wait, and only the newest of them is sent
// next, so an older copy never lands after a newer one. A record made in
// the page is created once: the create's id is kept before anything else
// can fail, and every later write updates that record.
//
// Keep a writer at module level (or in a component that is never
// remounted): two writers for one record would be two loops again.

export type WriteState = { state: "saving" } | { state: "saved" } | { state: "failed"; error: string };

export interface SaveCommands<T> {
  /** Stores a new record; answers the record (its `id` is read) or the id itself. */
  create?: (value: T) => Promise<unknown>;
  /** Writes the value to the stored record `recordId`. */
  update: (recordId: string, value: T) => Promise<unknown>;
  /** Runs after every successful create or update, in the same write step. */
  afterWrite?: (recordId: string, value: T) => Promise<unknown>;
}

export interface SaveWriterOptions<T> {
  commands: SaveCommands<T>;
  /** Text of the failure when a create answers no usable id. */
  noIdError?: string;
  /** The created record's id becomes the key too (saves under the old key reach it). */
  rekeyOnCreate?: boolean;
  /** A key seen for the first time is a record still to be created (else it is the record's id). */
  keysAreNew?: boolean;
  onState?: (key: string, state: WriteState) => void;
  /** Called once per record, when its create answered. */
  onCreated?: (key: string, recordId: string) => void;
  onError?: (key: string, error: unknown) => void;
}

export interface SaveWriter<T> {
  /** Marks a record made in the page: its first write creates it. */
  markNew(key: string): void;
  /** The record behind `key` is stored as `recordId` already. */
  adopt(key: string, recordId: string): void;
  /** Queues the value; resolves when it (or a newer one) is written or has failed. Never rejects. */
  save(key: string, value: T): Promise<void>;
  /** Drops a value still waiting (the one in flight still lands). */
  discardPending(key: string): Promise<void>;
  /** Resolves when the newest state of `key`, or of every record, is written or has failed. */
  flush(key?: string): Promise<void>;
  stateOf(key: string): WriteState | undefined;
  recordId(key: string): string | null;
  currentKey(key: string): string;
  isBusy(key: string): boolean;
}

interface Entry<T> {
  key: string;
  recordId: string | null;
  running: Promise<void> | null;
  pending: { value: T } | null;
  state: WriteState | undefined;
}

export function errorText(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === "string") return e;
  try {
    return JSON.stringify(e) ?? String(e);
  } catch {
    return String(e);
  }
}

function idOf(answer: unknown): string | null {
  if (typeof answer === "string") return answer !== "" ? answer : null;
  const id = (answer as { id?: unknown } | null | undefined)?.id;
  return typeof id === "string" && id !== "" ? id : null;
}

export function createSaveWriter<T>(options: SaveWriterOptions<T>): SaveWriter<T> {
  const { commands } = options;
  const entries = new Map<string, Entry<T>>();
  // Keys a created record replaced, so late saves under the old key reach it.
  const renamed = new Map<string, string>();

  const currentKey = (key: string): string => {
    let k = key;
    for (let hops = 0; renamed.has(k) && hops < 64; hops++) k = renamed.get(k)!;
    return k;
  };

  const entry = (key: string): Entry<T> => {
    const k = currentKey(key);
    let e = entries.get(k);
    if (!e) {
      e = { key: k, recordId: options.keysAreNew ? null : k, running: null, pending: null, state: undefined };
      entries.set(k, e);
    }
    return e;
  };

  const setState = (e: Entry<T>, state: WriteState) => {
    e.state = state;
    options.onState?.(e.key, state);
  };

  async function create(e: Entry<T>, value: T): Promise<string> {
    if (!commands.create) throw new Error("This record cannot be created here");
    const answer = await commands.create(value);
    const id = idOf(answer);
    if (id === null) {
      // Stored, but under an id we were not told: a second create would
      // make a second record, so later writes go to the page's own id.
      e.recordId = e.key;
      throw new Error(options.noIdError ?? "The new record came back without an id");
    }
    e.recordId = id;
    const oldKey = e.key;
    if (options.rekeyOnCreate && id !== oldKey) {
      entries.delete(oldKey);
      e.key = id;
      entries.set(id, e);
      renamed.set(oldKey, id);
    }
    options.onCreated?.(oldKey, id);
    return id;
  }

  // Async, so even a command that throws at once is awaited: the loop
  // never ends before `save` has recorded it as running.
  async function writeStep(e: Entry<T>, value: T): Promise<void> {
    let recordId = e.recordId;
    if (recordId === null) recordId = await create(e, value);
    else await commands.update(recordId, value);
    await commands.afterWrite?.(recordId, value);
  }

  async function drain(e: Entry<T>): Promise<void> {
    let failure: unknown = null;
    let failed = false;
    while (e.pending) {
      const { value } = e.pending;
      e.pending = null;
      const creating = e.recordId === null;
      try {
        await writeStep(e, value);
        failed = false;
      } catch (err) {
        failed = true;
        failure = err;
        options.onError?.(e.key, err);
        // No second create right behind a failed one: the newest value waits
        // for the next save, which the failed state asks the page for.
        if (creating && e.recordId === null) break;
      }
    }
    e.running = null;
    setState(e, failed ? { state: "failed", error: errorText(failure) } : { state: "saved" });
  }

  return {
    markNew(key) {
      entry(key).recordId = null;
    },
    adopt(key, recordId) {
      entry(key).recordId = recordId;
    },
    save(key, value) {
      const e = entry(key);
      e.pending = { value };
      setState(e, { state: "saving" });
      e.running ??= drain(e);
      return e.running;
    },
    discardPending(key) {
      const e = entries.get(currentKey(key));
      if (!e) return Promise.resolve();
      e.pending = null;
      return e.running ?? Promise.resolve();
    },
    async flush(key) {
      const list = key === undefined ? [...entries.values()] : [entries.get(currentKey(key))];
      // A save queued while waiting joins the same loop, so one wait per record is enough.
      await Promise.all(list.map((e) => e?.running));
    },
    stateOf: (key) => entries.get(currentKey(key))?.state,
    recordId: (key) => entries.get(currentKey(key))?.recordId ?? null,
    currentKey,
    isBusy: (key) => entries.get(currentKey(key))?.running != null,
  };
}
