// Writes workbooks to the library through the shared save writer: one save
// at a time per workbook, the newest waiting copy sent next. A workbook
// made in the page is created once; every later save updates that record.
// A failed update is reported, never turned into a create.
import { createSaveWriter, type SaveWriter, type WriteState } from "../shell/saveWriter";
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

  constructor(options: SaveQueueOptions) {
    const { commands } = options;
    this.writer = createSaveWriter<Workbook>({
      commands: {
        create: (wb) => commands.create({ title: wb.title, data: wb, scopeId: options.scopeId?.() ?? null }),
        update: (id, wb) => {
          const data: Workbook = { ...wb, id };
          return commands.update({
            id,
            title: data.title,
            data,
            linkedDocId: data.linkedDocId ?? null,
            linkedDocTitle: data.linkedDocTitle ?? null,
          });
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

  currentId(id: string): string {
    return this.writer.currentKey(id);
  }
}
