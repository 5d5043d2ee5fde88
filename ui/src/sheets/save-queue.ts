// Writes workbooks to the library, one save at a time per workbook and in
// order: while a save is in flight, later changes wait, and only the newest
// of them is sent next, so an older copy never lands after a newer one.
// A workbook made in the page is created once; every later save updates
// that record. A failed update is reported, never turned into a create.
import type { Workbook } from "./model";

export interface SpreadsheetCommands {
  update(args: {
    id: string;
    title: string;
    data: Workbook;
    linkedDocId: string | null;
    linkedDocTitle: string | null;
  }): Promise<unknown>;
  create(args: { title: string; data: Workbook; scopeId: string | null }): Promise<{ id: string }>;
}

export type SaveState = { state: "saving" } | { state: "saved" } | { state: "failed"; error: string };

export interface SaveQueueOptions {
  commands: SpreadsheetCommands;
  /** The active project's id, for workbooks being created. */
  scopeId?: () => string | null;
  /** A created record's id replaces the workbook's id wherever the page holds it. */
  onIdChanged?: (oldId: string, newId: string) => void;
  onStateChanged?: (workbookId: string, state: SaveState) => void;
}

interface Entry {
  id: string;
  stored: boolean;
  inFlight: Promise<void> | null;
  pending: Workbook | null;
  state: SaveState;
}

function errorText(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === "string" ? e : JSON.stringify(e);
}

export class WorkbookSaveQueue {
  private readonly entries = new Map<string, Entry>();
  // Ids a created record replaced, so late saves under the old id reach the record.
  private readonly renamed = new Map<string, string>();

  constructor(private readonly options: SaveQueueOptions) {}

  /** Marks a workbook made in the page; its first save creates the record. */
  markNew(id: string): void {
    this.entry(id).stored = false;
  }

  /** Queues the workbook as it is now; returns when this copy (or a newer one) is written or has failed. */
  saveWorkbook(workbook: Workbook): Promise<void> {
    const entry = this.entry(this.currentId(workbook.id));
    entry.pending = workbook;
    this.setState(entry, { state: "saving" });
    if (!entry.inFlight) entry.inFlight = this.drain(entry);
    return entry.inFlight;
  }

  /** Resolves once every queued save has been written or has failed. */
  async flush(): Promise<void> {
    await Promise.all([...this.entries.values()].map((e) => e.inFlight));
  }

  stateOf(id: string): SaveState | undefined {
    return this.entries.get(this.currentId(id))?.state;
  }

  currentId(id: string): string {
    let current = id;
    while (this.renamed.has(current)) current = this.renamed.get(current)!;
    return current;
  }

  private entry(id: string): Entry {
    let entry = this.entries.get(id);
    if (!entry) {
      entry = { id, stored: true, inFlight: null, pending: null, state: { state: "saved" } };
      this.entries.set(id, entry);
    }
    return entry;
  }

  private setState(entry: Entry, state: SaveState): void {
    entry.state = state;
    this.options.onStateChanged?.(entry.id, state);
  }

  private async drain(entry: Entry): Promise<void> {
    let failure: string | null = null;
    while (entry.pending) {
      const workbook: Workbook = { ...entry.pending, id: entry.id };
      entry.pending = null;
      try {
        await this.write(entry, workbook);
        failure = null;
      } catch (e) {
        failure = errorText(e);
      }
    }
    entry.inFlight = null;
    this.setState(entry, failure === null ? { state: "saved" } : { state: "failed", error: failure });
  }

  private async write(entry: Entry, workbook: Workbook): Promise<void> {
    const { commands } = this.options;
    if (entry.stored) {
      await commands.update({
        id: workbook.id,
        title: workbook.title,
        data: workbook,
        linkedDocId: workbook.linkedDocId ?? null,
        linkedDocTitle: workbook.linkedDocTitle ?? null,
      });
      return;
    }
    const created = await commands.create({ title: workbook.title, data: workbook, scopeId: this.options.scopeId?.() ?? null });
    entry.stored = true;
    if (typeof created?.id !== "string" || created.id === "") {
      // Stored, but under an id we were not told: later saves would update nothing.
      throw new Error("create_spreadsheet_cmd answered without an id");
    }
    if (created.id === entry.id) return;
    const oldId = entry.id;
    // Move the entry under the record's id; changes queued meanwhile go out as updates to it.
    this.entries.delete(oldId);
    entry.id = created.id;
    this.entries.set(created.id, entry);
    this.renamed.set(oldId, created.id);
    this.options.onIdChanged?.(oldId, created.id);
  }
}
