import { parseCellKey, type Sheet } from "../../engines/sheets";
import { copyCellMap, noteDerived } from "../cellDiff";

/** Writes cell texts keeping each cell's other keys; one new cell map for all of them. */
export function writeRaws(sheet: Sheet, writes: Record<string, string>): Sheet {
  const keys = Object.keys(writes);
  if (keys.length === 0) return sheet;
  const cells = copyCellMap(sheet.cells);
  for (const key of keys) cells[key] = { ...cells[key], raw: writes[key] };
  noteDerived(cells, sheet.cells, keys);
  return { ...sheet, cells };
}

/** Removes cells (contents and formats) from the sheet. */
export function removeCells(sheet: Sheet, keys: Iterable<string>): Sheet {
  const cells = copyCellMap(sheet.cells);
  const removed: string[] = [];
  for (const key of keys) {
    if (key in cells) {
      delete cells[key];
      removed.push(key);
    }
  }
  if (removed.length === 0) return sheet;
  noteDerived(cells, sheet.cells, removed);
  return { ...sheet, cells };
}

export function clearColumn(sheet: Sheet, col: number): Sheet {
  return removeCells(sheet, Object.keys(sheet.cells).filter((k) => parseCellKey(k)?.col === col));
}

export function clearRow(sheet: Sheet, row: number): Sheet {
  return removeCells(sheet, Object.keys(sheet.cells).filter((k) => parseCellKey(k)?.row === row));
}
