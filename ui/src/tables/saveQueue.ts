// Writes workbooks to the library through the shared save writer: one save
// at a time per workbook, the newest waiting copy sent next. A workbook
// made in the page is created once; every later save updates that record.
// A failed update is reported, never turned into a create.
//
// Each save names the stored `updated_at` of the copy it was made from
// (read with the list, or answered by this page's last write), so a record
// written elsewhere since is never written over: the store refuses the
// save with "Changed elsewhere: …" and the page asks the user. Only an
// explicit overwrite goes without the check.
import { createSaveWriter, type SaveWriter, type WriteState } from "../services/saveWriter";
import type { Workbook } from "../engines/sheets";

export interface UpdateArgs {
  id: string;
  title: string;
  data: Workbook;
  linkedDocId: string | null;
  linkedDocTitle: string | null;
  /** The stored record's `updated_at` this copy was made from; absent when unknown or overwriting. */
  expectedUpdatedAt?: string;
}

export interface SpreadsheetCommands {
  /**
   * Answers the stored record, or the end of its JSON text: its `updated_at`
   * is read. `stored`: the workbook as the record holds it at the expected
   * stamp, when the page knows it, so only what changed since needs to go.
   */
  update(args: UpdateArgs, stored?: Workbook): Promise<unknown>;
  create(args: { title: string; data: Workbook; scopeId: string | null }): Promise<{ id: string; updated_at?: string }>;
}

// A record's JSON text ends with its updated_at (the store writes it last).
const STAMP_AT_END = /"updated_at"\s*:\s*"((?:[^"\\]|\\.)*)"\s*\}\s*\}\s*$/;

/** The `updated_at` of a stored record answered as an object, or as the end of its envelope's text. */
export function answeredStamp(answer: unknown): string | null {
  if (typeof answer === "string") {
    const m = STAMP_AT_END.exec(answer);
    if (!m) return null;
    try {
      const stamp: unknown = JSON.parse(`"${m[1]}"`);
      return typeof stamp === "string" && stamp !== "" ? stamp : null;
    } catch {
      return null;
    }
  }
  const stamp = (answer as { updated_at?: unknown } | null | undefined)?.updated_at;
  return typeof stamp === "string" && stamp !== "" ? stamp : null;
}

export type SaveState = WriteState;

export interface SaveQueueOptions {
  commands: SpreadsheetCommands;
  /** The active project's id, for workbooks being created. */
  scopeId?: () => string | null;
  /** A created record's id replaces the workbook's id wherever the page holds it. */
  onIdChanged?: (oldId: string, newId: string) => void;
  onStateChanged?: (workbookId: string, state: SaveState) => void;
}

export class WorkbookSaveQueue {
  private readonly writer: SaveWriter<Workbook>;
  /** Per record id: the stored `updated_at` the page's copy was made from. */
  private readonly stamps = new Map<string, string>();
  /** Per record id: the workbook the record holds at that stamp, when the page knows it. */
  private readonly stored = new Map<string, Workbook>();
  /** Records whose next write goes over whatever is stored, as the user chose. */
  private readonly overwrite = new Set<string>();

  constructor(options: SaveQueueOptions) {
    const { commands } = options;
    this.writer = createSaveWriter<Workbook>({
      commands: {
        create: async (wb) => {
          // A workbook that names its project is created in it (a copy kept beside its original); else in the active one.
          const made = await commands.create({ title: wb.title, data: wb, scopeId: wb.scope_id ?? options.scopeId?.() ?? null });
          const stamp = answeredStamp(made);
          if (stamp && typeof made?.id === "string") {
            this.stamps.set(made.id, stamp);
            this.stored.set(made.id, { ...wb, id: made.id });
          }
          return made;
        },
        update: async (id, wb) => {
          const data: Workbook = { ...wb, id };
          const forced = this.overwrite.has(id);
          const expected = forced ? undefined : this.stamps.get(id);
          const answer = await commands.update(
            {
              id,
              title: data.title,
              data,
              linkedDocId: data.linkedDocId ?? null,
              linkedDocTitle: data.linkedDocTitle ?? null,
              ...(expected !== undefined ? { expectedUpdatedAt: expected } : {}),
            },
            expected !== undefined ? this.stored.get(id) : undefined,
          );
          if (forced) this.overwrite.delete(id);
          const stamp = answeredStamp(answer);
          // An answer without a stamp leaves the next save unchecked rather than refused for ever.
          if (stamp) {
            this.stamps.set(id, stamp);
            this.stored.set(id, data);
          } else {
            this.stamps.delete(id);
            this.stored.delete(id);
          }
          return answer;
        },
      },
      rekeyOnCreate: true,
      noIdError: "create_spreadsheet_cmd answered without an id",
      onCreated: (oldId, newId) => {
        if (oldId !== newId) options.onIdChanged?.(oldId, newId);
      },
      onState: (id, state) => options.onStateChanged?.(id, state),
    });
  }

  /** Marks a workbook made in the page; its first save creates the record. */
  markNew(id: string): void {
    this.writer.markNew(id);
  }

  /** Queues the workbook as it is now; returns when this copy (or a newer one) is written or has failed. */
  saveWorkbook(workbook: Workbook): Promise<void> {
    return this.writer.save(workbook.id, workbook);
  }

  /** Resolves once every queued save has been written or has failed. */
  flush(): Promise<void> {
    return this.writer.flush();
  }

  stateOf(id: string): SaveState | undefined {
    return this.writer.stateOf(id);
  }

  /**
   * The stored `updated_at` of the copy the page holds, as read with the
   * list or answered by a write; `stored`, the workbook the record holds at it.
   */
  setStamp(id: string, updatedAt: string | null | undefined, stored?: Workbook): void {
    const key = this.writer.currentKey(id);
    if (updatedAt) this.stamps.set(key, updatedAt);
    else this.stamps.delete(key);
    if (updatedAt && stored) this.stored.set(key, { ...stored, id: key });
    else this.stored.delete(key);
  }

  stampOf(id: string): string | undefined {
    return this.stamps.get(this.writer.currentKey(id));
  }

  /** The next write of this record goes over what is stored, whatever wrote it. */
  overwriteNext(id: string): void {
    this.overwrite.add(this.writer.currentKey(id));
  }

  /** Drops the copy still waiting (the write in flight still lands); resolves when none is in flight. */
  discardPending(id: string): Promise<void> {
    return this.writer.discardPending(id);
  }

  /** Whether a write of this record is in flight or waiting. */
  isBusy(id: string): boolean {
    return this.writer.isBusy(id);
  }

  currentId(id: string): string {
    return this.writer.currentKey(id);
  }
}
