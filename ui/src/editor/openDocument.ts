// Everything the Editor page keeps about its open document, outside React:
// the load and its classification, the newest editor JSON, the pending text
// and its 800 ms save, flushes on leaving, reloads after someone else wrote
// the document, and the conflict when a write is refused because the stored
// document is newer. One per page; the writes go through the module's one
// document writer.
import { isEditorJson } from "../engines/editor/format/classify";
import { SNAPSHOT_LABEL as LABEL_AGENT_EDIT, type SnapshotOutcome } from "../engines/editor/assist/snapshotStore";
import type { SaveOutcome } from "./documentSaver";
import { classifyLoad, sizeBoundView, type LoadedContent } from "./loadClassification";

export const SAVE_QUIET_MS = 800;
export const LABEL_CONVERSION = "Before conversion";
export const LABEL_UNSAVED = "Your unsaved version";

export interface DocumentRecord {
  id: string;
  title: string;
  content: string;
  updated_at: string | null;
}

export type SaveStatus = "saved" | "saving" | "failed" | "conflict";

export interface ReadOnlyView {
  message: string;
  detail: string | null;
  sizeBytes: number;
}

export interface OpenDocumentView {
  status: "loading" | "error" | "read-only" | "editing";
  record: DocumentRecord | null;
  error: string | null;
  readOnly: ReadOnlyView | null;
  /** The editor JSON the editor starts from, or null for the empty state. */
  initialState: string | null;
  /** +1 after every load or reload: the editor is rebuilt for each. */
  reloadCounter: number;
  /** True while an autosave or an explicit save is on its way. */
  saving: boolean;
  saveStatus: SaveStatus;
  saveError: string | null;
  /** The newest editor JSON the editor reported, or null before its first report. */
  latestJson: string | null;
}

export interface OpenDocumentDeps {
  getDocument(id: string): Promise<unknown>;
  save(id: string, patch: { content?: string; title?: string }): Promise<SaveOutcome>;
  noteStored(id: string, record: { content: string; updated_at: string | null }): void;
  /** The `updated_at` of the page's own last read or write. */
  knownUpdatedAt(id: string): string | null;
  addSnapshot(id: string, json: string, label: string): SnapshotOutcome;
  /** Asks the editor for its newest state now (fields being typed in, the report not yet due). */
  flushEditor?(): void;
  /** A failure the user must see (a restore that was not written). */
  notify?(message: string): void;
  /** The document's title and stored size without its content, when the backend lists it. */
  summaryOf?(id: string): Promise<{ title: string; sizeBytes: number } | null>;
}

const keptForLater = (outcome: SnapshotOutcome) => outcome === "stored" || outcome === "unchanged";

function readRecord(answer: unknown, id: string): DocumentRecord {
  if (typeof answer !== "object" || answer === null) throw new Error("Could not load document.");
  const r = answer as Record<string, unknown>;
  return {
    id: typeof r.id === "string" ? r.id : id,
    title: typeof r.title === "string" ? r.title : "",
    content: typeof r.content === "string" ? r.content : "",
    updated_at: typeof r.updated_at === "string" ? r.updated_at : null,
  };
}

const messageOf = (err: unknown, fallback: string) =>
  err instanceof Error && err.message ? err.message : typeof err === "string" && err !== "" ? err : fallback;

export interface OpenDocument {
  view(): OpenDocumentView;
  subscribe(listener: () => void): () => void;
  load(): Promise<void>;
  /** A change report of the editor built for `generation` (stale ones are dropped). */
  report(generation: number, json: string): void;
  /** The generation of the editor that is current now. */
  generation(): number;
  setPending(json: string): void;
  save(json: string): Promise<void>;
  /** Writes the newest text now; resolves when it was written or failed. */
  saveNow(): Promise<void>;
  /** The leave flush: the newest text is sent at once (not awaited). */
  flush(): void;
  reloadFromServer(): Promise<void>;
  onDocUpdated(docId: unknown): void;
  onDocumentsChanged(): Promise<void>;
  restore(json: string): Promise<void>;
  /** Conflict choice: take the stored version, keeping the user's text as a snapshot. */
  takeStored(): Promise<void>;
  /** Conflict choice: write the user's text over the stored version. */
  keepMine(): Promise<void>;
  saveTitle(title: string): Promise<void>;
  setFlushEditor(flush: (() => void) | null): void;
  dispose(): void;
}

export function createOpenDocument(docId: string, deps: OpenDocumentDeps): OpenDocument {
  let view: OpenDocumentView = {
    status: "loading",
    record: null,
    error: null,
    readOnly: null,
    initialState: null,
    reloadCounter: 0,
    saving: false,
    saveStatus: "saved",
    saveError: null,
    latestJson: null,
  };
  const listeners = new Set<() => void>();
  const set = (patch: Partial<OpenDocumentView>) => {
    view = { ...view, ...patch };
    for (const l of [...listeners]) l();
  };

  let pending: string | null = null;
  let lastSaved: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let editorGeneration = 0;
  let writes = 0;
  let disposed = false;
  let selfRestore = false;
  let reloading: Promise<void> | null = null;
  // Reports that came while a reload was on its way: dropped when it lands,
  // kept when it fails (the editor then stays as it is).
  let heldDuringReload: string | null = null;
  let flushEditor = deps.flushEditor ?? null;

  const cancelTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const statusNow = (): SaveStatus => {
    if (view.saveStatus === "conflict" || view.saveStatus === "failed") return view.saveStatus;
    return writes > 0 || (pending !== null && pending !== lastSaved) ? "saving" : "saved";
  };
  const refreshStatus = () => {
    const saveStatus = statusNow();
    if (saveStatus !== view.saveStatus || view.saving !== writes > 0) set({ saveStatus, saving: writes > 0 });
  };

  async function save(json: string): Promise<void> {
    cancelTimer();
    if (json === "" || json === lastSaved) return;
    if (view.saveStatus === "conflict") return;
    const generation = editorGeneration;
    writes++;
    refreshStatus();
    let outcome: SaveOutcome;
    try {
      outcome = await deps.save(docId, { content: json });
    } catch (err) {
      outcome = { ok: false, error: messageOf(err, "Could not save."), conflict: false };
    }
    writes--;
    // A reload or a restore since: this write's text is not the editor's any more.
    if (generation !== editorGeneration) return refreshStatus();
    if (outcome.ok) {
      lastSaved = json;
      if (pending === json) pending = null;
      if (view.saveStatus === "failed") set({ saveStatus: "saved", saveError: null });
    } else if (outcome.conflict) {
      cancelTimer();
      set({ saveStatus: "conflict", saveError: outcome.error });
    } else {
      set({ saveStatus: "failed", saveError: outcome.error });
    }
    refreshStatus();
  }

  function setPending(json: string): void {
    pending = json;
    cancelTimer();
    // While the stored document is newer nothing is written until the user chooses.
    if (view.saveStatus !== "conflict" && !disposed) {
      timer = setTimeout(() => {
        timer = null;
        void save(pending ?? "");
      }, SAVE_QUIET_MS);
    }
    refreshStatus();
  }

  function askEditor(): void {
    try {
      flushEditor?.();
    } catch (err) {
      console.error("Editor flush failed:", err);
    }
  }

  function newestText(): string | null {
    return pending ?? view.latestJson;
  }

  // The user's text when nothing may be written (a conflict): kept as a
  // snapshot so leaving never loses it.
  function keepUnsavedCopy(label: string): void {
    const text = newestText();
    if (text !== null && text !== lastSaved) deps.addSnapshot(docId, text, label);
  }

  function flush(): void {
    askEditor();
    if (view.saveStatus === "conflict") return keepUnsavedCopy(LABEL_UNSAVED);
    if (pending !== null && pending !== lastSaved) void save(pending);
  }

  async function saveNow(): Promise<void> {
    askEditor();
    if (view.saveStatus === "conflict") return keepUnsavedCopy(LABEL_UNSAVED);
    const text = newestText();
    if (text !== null) await save(text);
  }

  function report(generation: number, json: string): void {
    if (generation !== editorGeneration) return;
    if (reloading) {
      heldDuringReload = json;
      return;
    }
    set({ latestJson: json });
    // The editor is going away with its page: its last state is written at once.
    if (disposed) {
      pending = json;
      if (view.saveStatus !== "conflict") void save(json);
      else keepUnsavedCopy(LABEL_UNSAVED);
      return;
    }
    setPending(json);
  }

  function opened(record: DocumentRecord, loaded: LoadedContent & { view: "edit" }, writeBack: boolean): void {
    deps.noteStored(docId, record);
    editorGeneration++;
    pending = null;
    lastSaved = null;
    heldDuringReload = null;
    cancelTimer();
    set({
      status: "editing",
      record,
      error: null,
      readOnly: null,
      initialState: loaded.state,
      reloadCounter: view.reloadCounter + 1,
      latestJson: null,
      saveStatus: writes > 0 ? "saving" : "saved",
      saveError: null,
    });
    if (!writeBack) return;
    // What the importer made replaces the stored text only once the original
    // is kept as a snapshot that outlives this session; an original too large
    // for one (or a full storage) stays stored until the user's own edit.
    if (loaded.form === "migrated" && !keptForLater(deps.addSnapshot(docId, record.content, LABEL_CONVERSION))) return;
    const warning = loaded.form === "repaired" ? "Failed to persist repaired content:" : "Failed to persist migrated content:";
    const generation = editorGeneration;
    writes++;
    refreshStatus();
    void deps
      .save(docId, { content: loaded.state })
      .catch((err): SaveOutcome => ({ ok: false, error: messageOf(err, "Could not save."), conflict: false }))
      .then((outcome) => {
        writes--;
        if (!outcome.ok) console.warn(warning, outcome.error);
        if (generation === editorGeneration && !outcome.ok) {
          set({ saveStatus: outcome.conflict ? "conflict" : "failed", saveError: outcome.error });
        }
        refreshStatus();
      });
  }

  function shownReadOnly(record: DocumentRecord, loaded: LoadedContent & { view: "read-only" }): void {
    deps.noteStored(docId, record);
    editorGeneration++;
    pending = null;
    cancelTimer();
    set({
      status: "read-only",
      record,
      error: null,
      readOnly: { message: loaded.message, detail: loaded.detail, sizeBytes: loaded.sizeBytes },
      initialState: null,
      latestJson: null,
      saveStatus: "saved",
      saveError: null,
    });
  }

  // A document too large to open is known from the list's size, before its
  // content has come (megabytes that take seconds to arrive and be read).
  async function tooLargeToFetch(full: Promise<unknown>): Promise<boolean> {
    if (!deps.summaryOf) return false;
    const summary = deps.summaryOf(docId).catch(() => null);
    const first = await Promise.race([summary, full.then(() => "content" as const, () => "content" as const)]);
    if (first === "content" || first === null || disposed) return false;
    const loaded = sizeBoundView(first.sizeBytes);
    if (!loaded) return false;
    shownReadOnly({ id: docId, title: first.title, content: "", updated_at: null }, loaded);
    return true;
  }

  async function load(): Promise<void> {
    set({ status: "loading", error: null });
    try {
      const full = deps.getDocument(docId);
      if (await tooLargeToFetch(full)) return;
      const record = readRecord(await full, docId);
      if (disposed) return;
      const loaded = classifyLoad(record.content);
      if (loaded.view === "read-only") shownReadOnly(record, loaded);
      else opened(record, loaded, loaded.writeBack);
    } catch (err) {
      if (disposed) return;
      set({ status: "error", error: messageOf(err, "Could not load document.") });
    }
  }

  async function reloadFromServer(): Promise<void> {
    if (reloading) return reloading;
    cancelTimer();
    pending = null;
    heldDuringReload = null;
    const run = (async () => {
      try {
        const record = readRecord(await deps.getDocument(docId), docId);
        if (disposed) return;
        const loaded = classifyLoad(record.content);
        if (loaded.view === "read-only") return shownReadOnly(record, loaded);
        // A reload opens what is stored: HTML the agent wrote is converted
        // for the editor but not written back here.
        opened(record, loaded, false);
      } catch (err) {
        console.error("Failed to reload document from server:", err);
        // The editor keeps its content: what was typed meanwhile is the pending text again.
        const held = heldDuringReload;
        heldDuringReload = null;
        reloading = null;
        if (held !== null) report(editorGeneration, held);
      }
    })();
    reloading = run;
    try {
      await run;
    } finally {
      if (reloading === run) reloading = null;
    }
  }

  function onDocUpdated(changedId: unknown): void {
    if (changedId !== docId || disposed || view.status !== "editing") return;
    if (!selfRestore) {
      askEditor();
      const own = newestText() ?? (view.record && isEditorJson(view.record.content) ? view.record.content : null);
      if (own !== null) deps.addSnapshot(docId, own, LABEL_AGENT_EDIT);
    }
    void reloadFromServer();
  }

  // Some document changed: reload this one only when it is newer than the
  // page's copy and nothing typed here waits to be written.
  async function onDocumentsChanged(): Promise<void> {
    if (disposed || view.status !== "editing" || reloading) return;
    askEditor();
    if ((pending !== null && pending !== lastSaved) || writes > 0 || view.saveStatus !== "saved") return;
    let record: DocumentRecord;
    try {
      record = readRecord(await deps.getDocument(docId), docId);
    } catch {
      return;
    }
    if (disposed || record.updated_at === null || record.updated_at === deps.knownUpdatedAt(docId)) return;
    if ((pending !== null && pending !== lastSaved) || writes > 0 || reloading) return;
    if (record.content === (lastSaved ?? view.record?.content)) return;
    const own = view.latestJson ?? (view.record && isEditorJson(view.record.content) ? view.record.content : null);
    if (own !== null) deps.addSnapshot(docId, own, LABEL_AGENT_EDIT);
    await reloadFromServer();
  }

  async function restore(json: string): Promise<void> {
    selfRestore = true;
    cancelTimer();
    pending = null;
    editorGeneration++;
    try {
      const outcome = await deps.save(docId, { content: json });
      if (!outcome.ok) {
        console.error("Restore failed:", outcome.error);
        deps.notify?.(outcome.error);
      }
      await reloadFromServer();
    } finally {
      selfRestore = false;
    }
  }

  async function takeStored(): Promise<void> {
    askEditor();
    keepUnsavedCopy(LABEL_UNSAVED);
    set({ saveStatus: "saved", saveError: null });
    await reloadFromServer();
  }

  async function keepMine(): Promise<void> {
    askEditor();
    const text = newestText();
    let record: DocumentRecord;
    try {
      record = readRecord(await deps.getDocument(docId), docId);
    } catch (err) {
      set({ saveError: messageOf(err, "Could not load document.") });
      return;
    }
    // The stored version is the one being written over, knowingly.
    deps.noteStored(docId, record);
    set({ saveStatus: "saved", saveError: null });
    lastSaved = null;
    if (text !== null) await save(text);
  }

  async function saveTitle(title: string): Promise<void> {
    const record = view.record;
    if (!record || title === record.title) return;
    const outcome = await deps.save(docId, { title });
    if (outcome.ok) set({ record: { ...(view.record ?? record), title } });
    else if (outcome.conflict) set({ saveStatus: "conflict", saveError: outcome.error });
    else console.error("Title save failed:", outcome.error);
  }

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    load,
    report,
    generation: () => editorGeneration,
    setPending,
    save,
    saveNow,
    flush,
    reloadFromServer,
    onDocUpdated,
    onDocumentsChanged,
    restore,
    takeStored,
    keepMine,
    saveTitle,
    setFlushEditor(fn) {
      flushEditor = fn;
    },
    dispose() {
      if (disposed) return;
      askEditor();
      disposed = true;
      cancelTimer();
      if (view.saveStatus === "conflict") keepUnsavedCopy(LABEL_UNSAVED);
      else if (pending !== null && pending !== lastSaved) void save(pending);
    },
  };
}
