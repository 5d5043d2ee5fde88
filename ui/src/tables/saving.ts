// The page's one save queue, kept at module level: a navigation reset
// remounts the page, and two queues for one workbook would be two loops.
import { callBackend } from "../api";
import { WorkbookSaveQueue, type SaveState } from "../sheets";

type IdListener = (oldId: string, newId: string) => void;
type StateListener = (id: string, state: SaveState) => void;

const idListeners = new Set<IdListener>();
const stateListeners = new Set<StateListener>();
let scope: () => string | null = () => null;

export const workbookSaves = new WorkbookSaveQueue({
  commands: {
    update: (args) => callBackend("update_spreadsheet_cmd", args),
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
