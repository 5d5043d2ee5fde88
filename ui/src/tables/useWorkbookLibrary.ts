// The page's workbook state: the list as loaded, the open working copy,
// the one undo history, and what the save queue says of each workbook.
// Every change of the open workbook goes through `change`, so it is one
// undo step (or joins the last one) and one save.
import { useCallback, useEffect, useRef, useState } from "react";

import { callBackend } from "../api";
import { errorText } from "../services/saveWriter";
import {
  createWorkbook,
  loadWorkbooks,
  newId,
  readRecords,
  type SpreadsheetRecord,
  type UnreadableRecord,
  type Workbook,
} from "../engines/sheets";
import type { SaveState } from "./saveQueue";
import { initialChartChoice, type ChartChoice } from "./chart/chartState";
import { takeEarlyList } from "./earlyList";
import { EMPTY_HISTORY, forgetWorkbook, recordChange, renameInHistory, travel, type History } from "./history";
import { createWorkbookRecord, discardWaiting, flushSaves, onSaveState, onWorkbookIdChanged, saveSoon, setSaveScope, workbookSaves } from "./saving";

/** How the studio shares its space between the grid and the chart. */
export type StudioLayout = "sheet-only" | "split" | "chart-only";

export interface LibraryState {
  spreadsheets: Workbook[];
  unreadable: UnreadableRecord[];
  active: Workbook | null;
  viewMode: "library" | "editor";
  loaded: boolean;
  loadError: string | null;
  history: History;
  saves: Record<string, SaveState>;
  deleteError: string | null;
  layout: StudioLayout;
  chartShown: boolean;
  chart: ChartChoice;
}

const INITIAL: LibraryState = {
  spreadsheets: [],
  unreadable: [],
  active: null,
  viewMode: "library",
  loaded: false,
  loadError: null,
  history: EMPTY_HISTORY,
  saves: {},
  deleteError: null,
  layout: "sheet-only",
  chartShown: false,
  chart: { type: "bar", palette: [] },
};

// A workbook opens, and the library is shown again, with the sheet alone.
const SHEET_ONLY = { layout: "sheet-only", chartShown: false } as const;

const withId = (wb: Workbook, oldId: string, newId: string) => (wb.id === oldId ? { ...wb, id: newId } : wb);

function replaceEntry(list: Workbook[], wb: Workbook): Workbook[] {
  return list.map((w) => (w.id === wb.id ? wb : w));
}

const sameSaveState = (a: SaveState | undefined, b: SaveState) =>
  a !== undefined && a.state === b.state && (a.state !== "failed" || (b.state === "failed" && a.error === b.error));

export function useWorkbookLibrary(projectId: string | null) {
  const [state, setState] = useState<LibraryState>(() => ({ ...INITIAL, chart: initialChartChoice() }));
  const ref = useRef(state);
  const set = useCallback((next: LibraryState | ((s: LibraryState) => LibraryState)) => {
    ref.current = typeof next === "function" ? next(ref.current) : next;
    setState(ref.current);
  }, []);

  const projectRef = useRef(projectId);
  projectRef.current = projectId;
  useEffect(() => setSaveScope(() => projectRef.current), []);

  useEffect(() => {
    const offId = onWorkbookIdChanged((oldId, newId) =>
      set((s) => {
        const saves = { ...s.saves };
        if (saves[oldId]) {
          saves[newId] = saves[oldId];
          delete saves[oldId];
        }
        return {
          ...s,
          spreadsheets: s.spreadsheets.map((w) => withId(w, oldId, newId)),
          active: s.active && withId(s.active, oldId, newId),
          history: renameInHistory(s.history, oldId, newId),
          saves,
        };
      }),
    );
    // The queue reports "saving" for a change the page already shows as saving: the same state draws nothing again.
    const offState = onSaveState((id, save) => {
      if (sameSaveState(ref.current.saves[id], save)) return;
      set((s) => ({ ...s, saves: { ...s.saves, [id]: save } }));
    });
    return () => {
      offId();
      offState();
    };
  }, [set]);

  // Only the newest load is applied; a failed one keeps the list shown.
  const loadSerial = useRef(0);
  const reload = useCallback(async () => {
    const mine = ++loadSerial.current;
    try {
      const list = await loadWorkbooks(
        (args) => takeEarlyList<SpreadsheetRecord[]>(args) ?? callBackend<SpreadsheetRecord[]>("get_spreadsheets", args),
        projectRef.current,
        { dataAsText: true },
      );
      if (mine !== loadSerial.current) return;
      // Read by the grid benchmark: when the list had arrived and been read.
      globalThis.performance?.mark?.("tables-list-loaded");
      // The page's own copy stays for the open workbook and for any whose
      // save has not landed; each other entry takes the stored copy and its stamp.
      const s0 = ref.current;
      const own = new Map<string, Workbook>();
      for (const w of s0.spreadsheets) if (workbookSaves.isBusy(w.id) || s0.saves[w.id]?.state === "failed") own.set(w.id, w);
      if (s0.active) own.set(s0.active.id, s0.active);
      for (const w of list.workbooks) if (!own.has(w.id)) workbookSaves.setStamp(w.id, list.stamps[w.id], w);
      set((s) => {
        const stillOpen = s.active && list.workbooks.some((w) => w.id === s.active!.id);
        return {
          ...s,
          spreadsheets: list.workbooks.map((w) => own.get(w.id) ?? w),
          unreadable: list.unreadable,
          loaded: true,
          loadError: null,
          ...(s.active && !stillOpen ? { active: null, viewMode: "library" as const } : {}),
        };
      });
    } catch (err) {
      if (mine !== loadSerial.current) return;
      console.error("get_spreadsheets failed", err);
      set((s) => ({ ...s, loaded: true, loadError: errorText(err) }));
    }
  }, [set]);

  useEffect(() => {
    void reload();
  }, [projectId, reload]);

  // "Saving…" from the change on: the queue takes the copy a moment later.
  const save = useCallback(
    (wb: Workbook) => {
      if (ref.current.saves[wb.id]?.state !== "saving") set((s) => ({ ...s, saves: { ...s.saves, [wb.id]: { state: "saving" } } }));
      saveSoon(wb);
    },
    [set],
  );

  /** The open workbook becomes `next` (none closes it); the old state is one undo step. */
  const setActiveSpreadsheet = useCallback(
    (next: Workbook | null, joinKey: string | null = null) => {
      set((s) => ({ ...s, history: recordChange(s.history, s.active, next, joinKey), active: next }));
    },
    [set],
  );

  /** A change of the open workbook: one undo step (or part of the last, with the same join key) and one save. */
  const change = useCallback(
    (fn: (wb: Workbook) => Workbook, joinKey: string | null = null) => {
      const before = ref.current.active;
      if (!before) return;
      const after = fn(before);
      if (after === before) return;
      set((s) => ({
        ...s,
        history: recordChange(s.history, before, after, joinKey),
        active: after,
        spreadsheets: replaceEntry(s.spreadsheets, after),
      }));
      save(after);
    },
    [set, save],
  );

  const step = useCallback(
    (direction: "undo" | "redo") => {
      const s = ref.current;
      const moved = travel(s.history, s.active, direction);
      if (!moved) return;
      const wb = moved.workbook;
      set({ ...s, history: moved.history, active: wb, spreadsheets: wb ? replaceEntry(s.spreadsheets, wb) : s.spreadsheets });
      if (wb) save(wb);
    },
    [set, save],
  );

  /** A workbook not stored yet (new, or made from a file) opens in the studio, first in the list, and is saved. */
  const openNewWorkbook = useCallback((made: Workbook) => {
    const wb = { ...made, scope_id: projectRef.current };
    workbookSaves.markNew(wb.id);
    set((s) => ({
      ...s,
      history: recordChange(s.history, s.active, wb),
      active: wb,
      viewMode: "editor",
      spreadsheets: [wb, ...s.spreadsheets],
    }));
    save(wb);
  }, [set, save]);

  const createNewSpreadsheet = useCallback(() => openNewWorkbook(createWorkbook()), [openNewWorkbook]);

  /** A workbook made from a file is stored first (in the active project); answers it under its record's id. */
  const storeNewWorkbook = useCallback((made: Workbook) => createWorkbookRecord({ ...made, scope_id: projectRef.current }), []);

  /** A workbook just stored opens in the studio, first in the list. */
  const openStoredWorkbook = useCallback(
    (wb: Workbook) =>
      set((s) => ({
        ...s,
        history: recordChange(s.history, s.active, wb),
        active: wb,
        viewMode: "editor",
        spreadsheets: [wb, ...s.spreadsheets.filter((w) => w.id !== wb.id)],
        ...SHEET_ONLY,
      })),
    [set],
  );

  const openSpreadsheet = useCallback(
    (wb: Workbook) => set((s) => ({ ...s, active: wb, viewMode: "editor", ...SHEET_ONLY })),
    [set],
  );

  const closeEditor = useCallback(() => {
    set((s) => ({ ...s, viewMode: "library", history: recordChange(s.history, s.active, null), active: null, ...SHEET_ONLY }));
  }, [set]);

  /** The studio's layout; the chart is shown in every layout but "sheet-only". */
  const setLayout = useCallback((layout: StudioLayout) => set((s) => ({ ...s, layout, chartShown: layout !== "sheet-only" })), [set]);
  const setChartChoice = useCallback((chart: ChartChoice) => set((s) => ({ ...s, chart })), [set]);

  /**
   * Removes the entry at once; a failed delete puts it back where it was
   * and says why. A workbook still being created is deleted once its
   * create has answered, under the id the library gave it.
   */
  const deleteSpreadsheet = useCallback(
    async (id: string) => {
      const s = ref.current;
      const index = s.spreadsheets.findIndex((w) => w.id === id);
      const entry = index >= 0 ? s.spreadsheets[index] : null;
      const unreadableIndex = s.unreadable.findIndex((u) => u.id === id);
      const unreadable = unreadableIndex >= 0 ? s.unreadable[unreadableIndex] : null;
      const wasOpen = s.active?.id === id;
      // Undo never brings a deleted workbook back: its states leave the history.
      const history = wasOpen ? recordChange(s.history, s.active, null) : s.history;
      set({
        ...s,
        spreadsheets: s.spreadsheets.filter((w) => w.id !== id),
        unreadable: s.unreadable.filter((u) => u.id !== id),
        deleteError: null,
        history: forgetWorkbook(history, [id, workbookSaves.currentId(id)]),
        ...(wasOpen ? { active: null, viewMode: "library" as const } : {}),
      });
      try {
        await flushSaves();
        await callBackend("delete_spreadsheet_cmd", { id: workbookSaves.currentId(id) });
      } catch (err) {
        console.error("delete_spreadsheet_cmd failed", err);
        set((now) => {
          const spreadsheets = now.spreadsheets.slice();
          const list = now.unreadable.slice();
          if (entry && !spreadsheets.some((w) => w.id === entry.id)) spreadsheets.splice(Math.min(index, spreadsheets.length), 0, entry);
          if (unreadable && !list.some((u) => u.id === unreadable.id)) list.splice(Math.min(unreadableIndex, list.length), 0, unreadable);
          return { ...now, spreadsheets, unreadable: list, deleteError: `Could not delete: ${errorText(err)}` };
        });
      }
    },
    [set],
  );

  const dismissDeleteError = useCallback(() => set((s) => ({ ...s, deleteError: null })), [set]);

  /** After a save was refused as changed elsewhere: the open workbook is written over what is stored, as the user chose. */
  const keepMine = useCallback(() => {
    const wb = ref.current.active;
    if (!wb) return;
    workbookSaves.overwriteNext(wb.id);
    save(wb);
  }, [save]);

  /**
   * After a save was refused as changed elsewhere: the stored workbook
   * opens in place of the page's copy, which is first stored as a new
   * workbook beside it, so nothing the user typed is lost.
   */
  const reloadKeepingCopy = useCallback(async (): Promise<void> => {
    const mine = ref.current.active;
    if (!mine) return;
    const id = workbookSaves.currentId(mine.id);
    await discardWaiting(id);
    const records = await callBackend<SpreadsheetRecord[]>("get_spreadsheets", {});
    const list = readRecords((Array.isArray(records) ? records : []).filter((r) => r.id === id));
    const stored = list.workbooks[0];
    if (!stored) throw new Error("The stored workbook is gone: it was deleted elsewhere.");
    const copy = await createWorkbookRecord({ ...mine, id: newId(), title: `${mine.title || "Untitled Spreadsheet"} (your version)` });
    workbookSaves.setStamp(id, list.stamps[id], stored);
    set((s) => ({
      ...s,
      active: s.active && workbookSaves.currentId(s.active.id) === id ? stored : s.active,
      spreadsheets: [copy, ...s.spreadsheets.map((w) => (w.id === id ? stored : w))],
      // Undo would bring the refused copy back over the stored one; it lives on as the copy.
      history: forgetWorkbook(s.history, [id]),
      saves: { ...s.saves, [id]: { state: "saved" } },
    }));
  }, [set]);

  return {
    state,
    current: ref,
    reload,
    change,
    setActiveSpreadsheet,
    undo: useCallback(() => step("undo"), [step]),
    redo: useCallback(() => step("redo"), [step]),
    createNewSpreadsheet,
    openNewWorkbook,
    storeNewWorkbook,
    openStoredWorkbook,
    openSpreadsheet,
    closeEditor,
    setLayout,
    setChartChoice,
    deleteSpreadsheet,
    dismissDeleteError,
    keepMine,
    reloadKeepingCopy,
  };
}

export type WorkbookLibrary = ReturnType<typeof useWorkbookLibrary>;
