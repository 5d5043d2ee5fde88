import { FUNCTION_NAMES, parseCellKey, type CellMap, type CellRef, type Sheet } from "../../engines/sheets";
import { copyCellMap, noteDerived } from "../cellDiff";

/** The next cell holding the text (ignoring case), in row order then column, wrapping round. */
export function findNext(
  cells: CellMap,
  valueOf: (key: string) => string,
  text: string,
  selected: CellRef | null,
): CellRef | null {
  if (text === "") return null;
  const needle = text.toLowerCase();
  const found: CellRef[] = [];
  for (const key of Object.keys(cells)) {
    const ref = parseCellKey(key);
    if (ref && valueOf(key).toLowerCase().includes(needle)) found.push(ref);
  }
  if (found.length === 0) return null;
  found.sort((a, b) => a.row - b.row || a.col - b.col);
  if (!selected) return found[0];
  const at = found.findIndex((r) => r.row === selected.row && r.col === selected.col);
  return at < 0 ? found[0] : found[(at + 1) % found.length];
}

/** Every occurrence (case matters) in cells that are not formulas. */
export function replaceAll(sheet: Sheet, find: string, replacement: string): Sheet {
  if (find === "") return sheet;
  const writes: Record<string, string> = {};
  for (const [key, cell] of Object.entries(sheet.cells)) {
    const raw = cell.raw ?? "";
    if (raw.startsWith("=") || !raw.includes(find)) continue;
    writes[key] = raw.split(find).join(replacement);
  }
  const cells = copyCellMap(sheet.cells);
  for (const [key, raw] of Object.entries(writes)) cells[key] = { ...cells[key], raw };
  noteDerived(cells, sheet.cells, Object.keys(writes));
  return { ...sheet, cells };
}

/** Function names offered for a text starting with "=": up to 10, in the engine's order. */
export function functionSuggestions(text: string): string[] {
  if (!text.startsWith("=")) return [];
  const prefix = text.slice(1).toUpperCase();
  return FUNCTION_NAMES.filter((n) => n.startsWith(prefix)).slice(0, 10);
}
