// A save that sends only the cells written since the stored copy, for
// sheets large enough for it to matter. The
// record's stamp names that copy, so the library puts each sheet's stored
// cells back under the changes and the record stays whole, while the page
// writes a few hundred bytes instead of its 100,000 cells (megabytes the
// browser takes several milliseconds of the page's thread to send).
import type { Cell, CellMap, Workbook } from "../engines/sheets";
import { keysSince } from "./cellDiff";
import type { UpdateArgs } from "./saveQueue";
import { KEEP_TEXT_FROM } from "./workbookText";

/** Past this many written cells a sheet is sent whole. */
const MAX_CHANGED = 20_000;

// Cells of the maps saved, kept from one save to the next: counting the
// keys of a large map costs more than the whole patch.
const sizes = new WeakMap<CellMap, number>();

/** Notes a map's count of cells, counted elsewhere, so its first save does not count them again. */
export function noteCellCount(cells: CellMap, count: number): void {
  sizes.set(cells, count);
}

function sizeOf(cells: CellMap): number {
  let n = sizes.get(cells);
  if (n === undefined) sizes.set(cells, (n = Object.keys(cells).length));
  return n;
}

/** The library's answer when the stored workbook is not the copy the changes were taken from. */
export const CELLS_NOT_FOUND = "Stored cells not found";

const hasOwn = Object.prototype.hasOwnProperty;

/**
 * The arguments of `update_spreadsheet_cmd` as JSON text, with the cells of
 * each sheet written since `stored` (through the grid's noted writes) sent
 * as changes; null when no sheet can go so, and the whole workbook must.
 */
export function cellPatchJson(args: UpdateArgs, stored: Workbook): string | null {
  if (args.expectedUpdatedAt === undefined) return null;
  // Null-prototype maps: a key named __proto__ is then a key like any other.
  const changes: Record<string, Record<string, Cell | null>> = Object.create(null);
  let patched = false;
  const sheets = args.data.sheets.map((sheet) => {
    const before = stored.sheets.find((s) => s.id === sheet.id);
    const cells = sheet.cells;
    if (!before || !cells || typeof cells !== "object" || !before.cells || hasOwn.call(changes, sheet.id)) return sheet;
    // A small sheet is written whole in well under a millisecond.
    if (sizeOf(before.cells) < KEEP_TEXT_FROM) return sheet;
    const keys = cells === before.cells ? new Set<string>() : keysSince(cells, before.cells);
    if (!keys || keys.size > MAX_CHANGED) return sheet;
    const written: Record<string, Cell | null> = Object.create(null);
    let size = sizeOf(before.cells);
    for (const key of keys) {
      const now = hasOwn.call(cells, key) && cells[key] !== undefined;
      const was = hasOwn.call(before.cells, key) && before.cells[key] !== undefined;
      written[key] = now ? cells[key] : null;
      size += (now ? 1 : 0) - (was ? 1 : 0);
    }
    sizes.set(cells, size);
    changes[sheet.id] = written;
    patched = true;
    return { ...sheet, cells: undefined };
  });
  if (!patched) return null;
  return JSON.stringify({ ...args, data: { ...args.data, sheets }, cellChanges: changes });
}

export function isCellsNotFound(err: unknown): boolean {
  const text = typeof err === "string" ? err : err instanceof Error ? err.message : "";
  return text.startsWith(CELLS_NOT_FOUND);
}
