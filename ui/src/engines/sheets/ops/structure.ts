// Inserting and deleting rows and columns, with every row- or column-keyed
// part of the sheet moved along and formulas' references adjusted.
import { cellKey, parseCellKey, type CellRef } from "../address";
import type { Cell, ConditionalFormatRule, MergeRange, Sheet } from "../model";
import { shiftFormula, shiftIndex, shiftReferenceText, type Axis, type LineChange } from "./shift";

/** Key → cell position, only for keys in the page's own form ("B3"); others never move. */
function keyPosition(key: string): CellRef | null {
  const ref = parseCellKey(key);
  return ref && cellKey(ref) === key ? ref : null;
}

function moveKeyed<T>(map: Record<string, T> | undefined, change: LineChange): Record<string, T> | undefined {
  if (!map) return map;
  const out: Record<string, T> = {};
  for (const [key, value] of Object.entries(map)) {
    const ref = keyPosition(key);
    if (!ref) {
      out[key] = value;
      continue;
    }
    const v = shiftIndex(change.axis === "row" ? ref.row : ref.col, change);
    if (v === null) continue;
    out[cellKey(change.axis === "row" ? { ...ref, row: v } : { ...ref, col: v })] = value;
  }
  return out;
}

function moveIndexed<T>(map: Record<string, T> | undefined, change: LineChange): Record<string, T> | undefined {
  if (!map) return map;
  const out: Record<string, T> = {};
  for (const [key, value] of Object.entries(map)) {
    const index = Number(key);
    if (!Number.isInteger(index) || String(index) !== key) {
      out[key] = value;
      continue;
    }
    const v = shiftIndex(index, change);
    if (v !== null) out[String(v)] = value;
  }
  return out;
}

function moveFrozen(frozen: number | undefined, change: LineChange): number {
  const f = frozen ?? 0;
  if (change.kind === "insert") return f !== 0 && change.index <= f ? f + 1 : f;
  return change.index < f ? Math.max(0, f - 1) : f;
}

function moveMerges(merges: MergeRange[] | undefined, change: LineChange): MergeRange[] | undefined {
  if (!merges) return merges;
  const k = change.axis;
  const t = change.index;
  const out: MergeRange[] = [];
  for (const m of merges) {
    const s = m.start[k];
    const e = m.end[k];
    const set = (start: number, end: number): MergeRange => ({
      start: { ...m.start, [k]: start },
      end: { ...m.end, [k]: end },
    });
    if (change.kind === "insert") {
      if (e < t) out.push(m);
      else if (s >= t) out.push(set(s + 1, e + 1));
      else out.push(set(s, e + 1));
    } else {
      if (s === t && e === t) continue;
      if (e < t) out.push(m);
      else if (s > t) out.push(set(s - 1, e - 1));
      else if (e - 1 >= s) out.push(set(s, e - 1));
    }
  }
  return out;
}

function moveRules(rules: ConditionalFormatRule[] | undefined, change: LineChange): ConditionalFormatRule[] | undefined {
  if (!rules) return rules;
  const out: ConditionalFormatRule[] = [];
  for (const rule of rules) {
    const range = shiftReferenceText(rule.range, change);
    // A rule whose whole range was deleted has nothing left to style.
    if (range !== null) out.push(range === rule.range ? rule : { ...rule, range });
  }
  return out;
}

function isFormula(raw: string | undefined): raw is string {
  return !!raw && raw.trimStart().startsWith("=");
}

/** Rewrites the formulas of `sheet` whose references point into the changed sheet. */
function rewriteFormulas(
  cells: Record<string, Cell>,
  change: LineChange,
  targets: (prefix: string | null) => boolean,
): Record<string, Cell> {
  let out: Record<string, Cell> | null = null;
  for (const [key, cell] of Object.entries(cells)) {
    if (!isFormula(cell.raw)) continue;
    const raw = shiftFormula(cell.raw, change, targets);
    if (raw === cell.raw) continue;
    out ??= { ...cells };
    out[key] = { ...cell, raw };
  }
  return out ?? cells;
}

function namesSheet(sheets: readonly Sheet[], target: Sheet): (prefix: string) => boolean {
  return (prefix) => {
    const lower = prefix.toLowerCase();
    // The engine takes the first sheet of that name, else the sheet with that id.
    const byName = sheets.find((s) => s.name.toLowerCase() === lower);
    return (byName ?? sheets.find((s) => s.id === prefix)) === target;
  };
}

function changeSheet(sheet: Sheet, change: LineChange, sheets: readonly Sheet[]): Sheet {
  const names = namesSheet(sheets, sheet);
  const moved: Sheet = {
    ...sheet,
    cells: rewriteFormulas(moveKeyed(sheet.cells, change)!, change, (p) => p === null || names(p)),
    dataValidations: moveKeyed(sheet.dataValidations, change),
    notes: moveKeyed(sheet.notes, change),
    mergedCells: moveMerges(sheet.mergedCells, change),
    conditionalFormats: moveRules(sheet.conditionalFormats, change),
  };
  if (change.axis === "row") {
    moved.rowNames = moveIndexed(sheet.rowNames, change) ?? {};
    moved.rowHeights = moveIndexed(sheet.rowHeights, change);
    moved.frozenRows = moveFrozen(sheet.frozenRows, change);
  } else {
    moved.columnNames = moveIndexed(sheet.columnNames, change) ?? {};
    moved.columnWidths = moveIndexed(sheet.columnWidths, change);
    moved.frozenCols = moveFrozen(sheet.frozenCols, change);
  }
  for (const key of ["rowHeights", "columnWidths", "mergedCells", "conditionalFormats", "dataValidations", "notes"] as const) {
    if (moved[key] === undefined) delete moved[key];
  }
  return moved;
}

/**
 * Applies a row or column change to one sheet of a workbook: the sheet's
 * own parts move, and every sheet's formulas that refer into it are adjusted.
 */
export function changeLinesInWorkbook(
  sheets: readonly Sheet[],
  sheetId: string,
  axis: Axis,
  kind: "insert" | "delete",
  index: number,
): Sheet[] {
  const target = sheets.find((s) => s.id === sheetId);
  if (!target) return [...sheets];
  const change: LineChange = { axis, kind, index };
  const names = namesSheet(sheets, target);
  return sheets.map((s) => {
    if (s === target) return changeSheet(s, change, sheets);
    const cells = rewriteFormulas(s.cells, change, (p) => p !== null && names(p));
    return cells === s.cells ? s : { ...s, cells };
  });
}

function single(sheet: Sheet, axis: Axis, kind: "insert" | "delete", index: number): Sheet {
  return changeSheet(sheet, { axis, kind, index }, [sheet]);
}

export const insertRow = (sheet: Sheet, index: number): Sheet => single(sheet, "row", "insert", index);
export const deleteRow = (sheet: Sheet, index: number): Sheet => single(sheet, "row", "delete", index);
export const insertColumn = (sheet: Sheet, index: number): Sheet => single(sheet, "col", "insert", index);
export const deleteColumn = (sheet: Sheet, index: number): Sheet => single(sheet, "col", "delete", index);
