// The page's one save queue, kept at module level: a navigation reset
// remounts the page, and two queues for one workbook would be two loops.
import { callBackend } from "../api";
import { registerFlushHandler } from "../shell/flush";
import { WorkbookSaveQueue, type SaveState, type Workbook } from "../sheets";

type IdListener = (oldId: string, newId: string) => void;
type StateListener = (id: string, state: SaveState) => void;

const idListeners = new Set<IdListener>();
const stateListeners = new Set<StateListener>();
let scope: () => string | null = () => null;

export const workbookSaves = new WorkbookSaveQueue({
  commands: {
    // The stored workbook it answers with is not read.
    update: (args) => callBackend("update_spreadsheet_cmd", args, { answer: false }),
    create: (args) => callBackend<{ id: string }>("create_spreadsheet_cmd", args),
  },
  scopeId: () => scope(),
  onIdChanged: (oldId, newId) => idListeners.forEach((l) => l(oldId, newId)),
  onStateChanged: (id, state) => stateListeners.forEach((l) => l(id, state)),
});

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

function sendWaiting(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  const list = [...waiting.values()];
  waiting.clear();
  for (const wb of list) void workbookSaves.saveWorkbook(wb);
}

// After the next frame when the page is shown; a hidden page draws no
// frames, so there the save goes at once.
function afterNextFrame(run: () => void): ReturnType<typeof setTimeout> {
  const shown = typeof document !== "undefined" && document.visibilityState === "visible" && typeof requestAnimationFrame === "function";
  if (!shown) return setTimeout(run, 0);
  const handle = setTimeout(run, 100);
  requestAnimationFrame(() => setTimeout(run, 0));
  return handle;
}

export function saveSoon(wb: Workbook): void {
  waiting.set(wb.id, wb);
  timer ??= afterNextFrame(sendWaiting);
}

/** Sends what waits, then resolves once every save has been written or has failed. */
export async function flushSaves(): Promise<void> {
  sendWaiting();
  await workbookSaves.flush();
}

registerFlushHandler(sendWaiting);
