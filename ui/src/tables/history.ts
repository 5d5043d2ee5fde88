// The page's one undo history (across workbooks, at most 100 steps). A
// step keeps what changed against the state after it, not a copy of every
// cell map: a 100,000-cell sheet edited 100 times holds 100 small patches.
// The top of the undo stack is relative to the open workbook, every other
// step to the one above it; a step across workbooks keeps the whole state.
import type { Cell, CellMap, Workbook } from "../engines/sheets";
import { changedKeys, copyCellMap, noteDerived } from "./cellDiff";

export const UNDO_LIMIT = 100;

/** Cells of the earlier state that differ from the later one (null: absent earlier). */
type Patch = Record<string, Cell | null>;
type SheetCells = { same: true } | { patch: Patch } | { full: CellMap };

export type Step =
  | { kind: "full"; workbook: Workbook | null }
  | { kind: "delta"; workbook: Workbook; cells: Record<string, SheetCells> };

export interface History {
  undo: Step[];
  redo: Step[];
  /** The kind of the last change, when later changes of that kind join it (one resize drag is one step). */
  joinKey: string | null;
}

export const EMPTY_HISTORY: History = { undo: [], redo: [], joinKey: null };

const NO_CELLS: CellMap = Object.freeze({}) as CellMap;

function diffCells(earlier: CellMap, later: CellMap): Patch {
  const patch: Patch = {};
  const keys = changedKeys(later, earlier);
  if (keys) {
    for (const key of keys) if (earlier[key] !== later[key]) patch[key] = key in earlier ? earlier[key] : null;
    return patch;
  }
  for (const key in earlier) if (earlier[key] !== later[key]) patch[key] = earlier[key];
  for (const key in later) if (!(key in earlier)) patch[key] = null;
  return patch;
}

function applyPatch(later: CellMap, patch: Patch): CellMap {
  const cells = copyCellMap(later);
  for (const key in patch) {
    const cell = patch[key];
    if (cell === null) delete cells[key];
    else cells[key] = cell;
  }
  noteDerived(cells, later, Object.keys(patch));
  return cells;
}

/** `earlier` as a step relative to `later`. */
export function makeStep(earlier: Workbook | null, later: Workbook | null): Step {
  if (!earlier || !later || earlier.id !== later.id) return { kind: "full", workbook: earlier };
  const cells: Record<string, SheetCells> = {};
  for (const sheet of earlier.sheets) {
    const next = later.sheets.find((s) => s.id === sheet.id);
    if (next && next.cells === sheet.cells) cells[sheet.id] = { same: true };
    else if (next) cells[sheet.id] = { patch: diffCells(sheet.cells, next.cells) };
    else cells[sheet.id] = { full: sheet.cells };
  }
  return { kind: "delta", workbook: { ...earlier, sheets: earlier.sheets.map((s) => ({ ...s, cells: NO_CELLS })) }, cells };
}

/** The state a step stands for, given the state after it; undefined when they do not fit together. */
export function restoreStep(step: Step, later: Workbook | null): Workbook | null | undefined {
  if (step.kind === "full") return step.workbook;
  if (!later || later.id !== step.workbook.id) return undefined;
  const sheets = step.workbook.sheets.map((s) => {
    const kept = step.cells[s.id];
    const next = later.sheets.find((n) => n.id === s.id);
    if ("full" in kept) return { ...s, cells: kept.full };
    if (!next) return { ...s, cells: {} };
    return { ...s, cells: "same" in kept ? next.cells : applyPatch(next.cells, kept.patch) };
  });
  return { ...step.workbook, sheets };
}

/**
 * The open workbook changes from `before` to `after`. Nothing is kept when
 * no workbook was open. A change with the same join key as the last one
 * replaces that step's later state instead of adding a step.
 */
export function recordChange(history: History, before: Workbook | null, after: Workbook | null, joinKey: string | null = null): History {
  if (!before) return { undo: history.undo, redo: [], joinKey: null };
  const undo = history.undo.slice();
  if (joinKey !== null && history.joinKey === joinKey && undo.length > 0) {
    const first = restoreStep(undo.pop()!, before);
    if (first !== undefined) {
      undo.push(makeStep(first, after));
      return { undo, redo: [], joinKey };
    }
  }
  undo.push(makeStep(before, after));
  if (undo.length > UNDO_LIMIT) undo.splice(0, undo.length - UNDO_LIMIT);
  return { undo, redo: [], joinKey };
}

/** One step back (undo) or forward (redo); null when there is none. */
export function travel(
  history: History,
  current: Workbook | null,
  direction: "undo" | "redo",
): { history: History; workbook: Workbook | null } | null {
  const from = direction === "undo" ? history.undo : history.redo;
  if (from.length === 0) return null;
  const rest = from.slice(0, -1);
  const workbook = restoreStep(from[from.length - 1], current);
  if (workbook === undefined) return null;
  const to = (direction === "undo" ? history.redo : history.undo).slice();
  if (current) to.push(makeStep(current, workbook));
  if (to.length > UNDO_LIMIT) to.splice(0, to.length - UNDO_LIMIT);
  const next = direction === "undo" ? { undo: rest, redo: to } : { undo: to, redo: rest };
  return { history: { ...next, joinKey: null }, workbook };
}

function renameStep(step: Step, oldId: string, newId: string): Step {
  if (!step.workbook || step.workbook.id !== oldId) return step;
  return { ...step, workbook: { ...step.workbook, id: newId } } as Step;
}

/** A created record's id replaces the workbook's id in every kept state. */
export function renameInHistory(history: History, oldId: string, newId: string): History {
  return {
    ...history,
    undo: history.undo.map((s) => renameStep(s, oldId, newId)),
    redo: history.redo.map((s) => renameStep(s, oldId, newId)),
  };
}

/**
 * A deleted workbook's states leave the history. A kept step that was
 * relative to one of them is a whole state (steps relate only within one
 * workbook), so the rest of the history still fits together.
 */
export function forgetWorkbook(history: History, ids: readonly string[]): History {
  const kept = (step: Step) => !step.workbook || !ids.includes(step.workbook.id);
  return { undo: history.undo.filter(kept), redo: history.redo.filter(kept), joinKey: null };
}
