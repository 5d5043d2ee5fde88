// The page's one save queue, kept at module level: a navigation reset
// remounts the page, and two queues for one workbook would be two loops.
import { api, callBackend } from "../api";
import { registerFlushHandler } from "../services/flush";
import type { Workbook } from "../engines/sheets";
import { cellPatchJson, isCellsNotFound } from "./cellPatch";
import { WorkbookSaveQueue, type SaveState } from "./saveQueue";
import { whenIdle } from "./idle";
import { updateArgsJson } from "./workbookText";

type IdListener = (oldId: string, newId: string) => void;
type StateListener = (id: string, state: SaveState) => void;

const idListeners = new Set<IdListener>();
const stateListeners = new Set<StateListener>();
let scope: () => string | null = () => null;

export const workbookSaves = new WorkbookSaveQueue({
  commands: {
    // Only the cells written since the stored copy go, when the page knows
    // that copy; else the workbook's text, written from what changed since
    // the last save. Of the stored workbook it answers with, only the end is
    // read: its updated_at.
    update: async (args, stored) => {
      const send = (argsJson: string | Blob) =>
        api.updateSpreadsheet(
          args.id,
          { title: args.title, data: args.data, linkedDocId: args.linkedDocId, linkedDocTitle: args.linkedDocTitle },
          args.expectedUpdatedAt,
          { answer: "tail", argsJson },
        );
      const patch = stored ? cellPatchJson(args, stored) : null;
      if (patch !== null) {
        try {
          return await send(patch);
        } catch (err) {
          // The stored copy is not the one the changes were taken from: the whole workbook goes.
          if (!isCellsNotFound(err)) throw err;
        }
      }
      return send(updateArgsJson(args));
    },
    create: (args) => callBackend<{ id: string }>("create_spreadsheet_cmd", args),
  },
  scopeId: () => scope(),
  onIdChanged: (oldId, newId) => idListeners.forEach((l) => l(oldId, newId)),
  // A copy still waiting here is newer than any the queue has written: its
  // "saved" would show that change as stored before it was even sent. The
  // waiting copy's own write reports next.
  onStateChanged: (id, state) => {
    if (state.state === "saved" && waitsFor(id)) return;
    reportState(id, state);
  },
});

function reportState(id: string, state: SaveState): void {
  stateListeners.forEach((l) => l(id, state));
}

/** The active project's id for workbooks the page creates. */
export function setSaveScope(read: () => string | null): void {
  scope = read;
}

export function onWorkbookIdChanged(listener: IdListener): () => void {
  idListeners.add(listener);
  return () => void idListeners.delete(listener);
}

export function onSaveState(listener: StateListener): () => void {
  stateListeners.add(listener);
  return () => void stateListeners.delete(listener);
}

// A save is handed to the queue right after the change is drawn: writing
// out a large workbook takes longer than a frame, and the newest copy wins
// anyway. Leaving the page hands over what still waits at once.
const waiting = new Map<string, Workbook>();
let timer: ReturnType<typeof setTimeout> | null = null;

/** The keys under which copies of the record `id` wait to be handed to the queue (its id then, or the one it had before its create). */
function waitingKeysOf(id: string): string[] {
  return [...waiting.keys()].filter((key) => workbookSaves.currentId(key) === id);
}

const waitsFor = (id: string) => waitingKeysOf(id).length > 0;

function sendWaiting(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  const list = [...waiting.values()];
  waiting.clear();
  for (const wb of list) void workbookSaves.saveWorkbook(wb);
}

// After the next frame when the page is shown, once the page is idle: the
// send takes a few milliseconds of the page's thread, and a key or a click
// arriving right after the edit goes first. Within 100 ms whatever the page
// does. A hidden page draws no frames, so there the save goes at once.
function afterNextFrame(run: () => void): ReturnType<typeof setTimeout> {
  const shown = typeof document !== "undefined" && document.visibilityState === "visible" && typeof requestAnimationFrame === "function";
  if (!shown) return setTimeout(run, 0);
  const handle = setTimeout(run, 100);
  requestAnimationFrame(() => whenIdle(() => run()));
  return handle;
}

export function saveSoon(wb: Workbook): void {
  waiting.set(wb.id, wb);
  timer ??= afterNextFrame(sendWaiting);
}

/**
 * Stores a workbook made outside the studio (an upload) as a new record at
 * once, so it is kept even when the page is gone before it would open.
 * Answers the workbook under the record's id; rejects with the create's error.
 */
export async function createWorkbookRecord(wb: Workbook): Promise<Workbook> {
  workbookSaves.markNew(wb.id);
  await workbookSaves.saveWorkbook(wb);
  const state = workbookSaves.stateOf(wb.id);
  if (state?.state === "failed") throw new Error(state.error);
  return { ...wb, id: workbookSaves.currentId(wb.id) };
}

/** Drops the copy of a workbook still waiting to be saved; resolves once no write of it is in flight. */
export async function discardWaiting(id: string): Promise<void> {
  for (const key of waitingKeysOf(id)) waiting.delete(key);
  await workbookSaves.discardPending(id);
  // A "saved" held back for the dropped copy is true again.
  const state = workbookSaves.stateOf(id);
  if (state) reportState(id, state);
}

/** Sends what waits, then resolves once every save has been written or has failed. */
export async function flushSaves(): Promise<void> {
  sendWaiting();
  await workbookSaves.flush();
}

registerFlushHandler(sendWaiting);
