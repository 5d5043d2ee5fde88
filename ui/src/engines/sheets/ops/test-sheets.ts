// Small sheets for the operation tests (imported by tests only).
import type { Sheet } from "../model";

/** A sheet "s1" named "Sheet 1" holding the given raw texts; `extra` overrides any field. */
export function sheetWith(cells: Record<string, string>, extra: Partial<Sheet> = {}): Sheet {
  return {
    id: "s1",
    name: "Sheet 1",
    cells: Object.fromEntries(Object.entries(cells).map(([k, raw]) => [k, { raw }])),
    columnNames: {},
    rowNames: {},
    ...extra,
  };
}

/** The raw text of every stored cell, by key. */
export const raws = (s: Sheet) => Object.fromEntries(Object.entries(s.cells).map(([k, c]) => [k, c.raw]));
