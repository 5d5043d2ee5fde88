import { describe, expect, it } from "vitest";
import { createSheet, createWorkbook, type Cell, type Sheet, type Workbook } from "../engines/sheets";
import { cellPatchJson, isCellsNotFound } from "./cellPatch";
import { removeCells, writeRaws } from "./model";
import type { UpdateArgs } from "./saveQueue";
import { KEEP_TEXT_FROM } from "./workbookText";

const args = (data: Workbook, expectedUpdatedAt: string | null = "T1"): UpdateArgs => ({
  id: data.id,
  title: data.title,
  data,
  linkedDocId: null,
  linkedDocTitle: null,
  ...(expectedUpdatedAt !== null ? { expectedUpdatedAt } : {}),
});

// What the library does with a save that carries cell changes.
function applied(sent: string, stored: Workbook): Workbook {
  const { data, cellChanges } = JSON.parse(sent) as { data: Workbook; cellChanges: Record<string, Record<string, Cell | null>> };
  return {
    ...data,
    sheets: data.sheets.map((sheet) => {
      const changes = cellChanges[sheet.id];
      if (!changes || sheet.cells !== undefined) return sheet;
      const cells: Record<string, Cell> = JSON.parse(JSON.stringify(stored.sheets.find((s) => s.id === sheet.id)!.cells));
      for (const [key, cell] of Object.entries(changes)) {
        if (cell === null) delete cells[key];
        else Object.defineProperty(cells, key, { value: cell, writable: true, enumerable: true, configurable: true });
      }
      return { ...sheet, cells };
    }),
  };
}

function stored(): Workbook {
  const wb = createWorkbook("Ledger");
  const big: Sheet = { ...wb.sheets[0], cells: {} };
  for (let r = 1; r <= KEEP_TEXT_FROM; r++) big.cells[`A${r}`] = { raw: String(r) };
  big.cells.B1 = { raw: "bold", format: { bold: true } };
  return { ...wb, sheets: [big, { ...createSheet("Notes"), cells: { A1: { raw: "n" } } }] };
}

const onSheet = (wb: Workbook, i: number, fn: (s: Sheet) => Sheet): Workbook => ({
  ...wb,
  sheets: wb.sheets.map((s, j) => (j === i ? fn(s) : s)),
});

describe("a save of the cells written since the stored copy", () => {
  it.each<[string, (wb: Workbook) => Workbook, Record<string, number | undefined>]>([
    ["one cell written", (wb) => onSheet(wb, 0, (s) => writeRaws(s, { A2: "two" })), { 0: 1, 1: undefined }],
    ["writes one after another, a format kept", (wb) => onSheet(onSheet(wb, 0, (s) => writeRaws(s, { A2: "x", B1: "y" })), 0, (s) => writeRaws(s, { A2: "z" })), { 0: 2, 1: undefined }],
    ["cells removed", (wb) => onSheet(wb, 0, (s) => removeCells(s, ["A3", "A4"])), { 0: 2, 1: undefined }],
    ["the title alone", (wb) => ({ ...wb, title: "Renamed" }), { 0: 0, 1: undefined }],
    ["the small sheet written (sent whole)", (wb) => onSheet(wb, 1, (s) => writeRaws(s, { A2: "n2" })), { 0: 0, 1: undefined }],
    ["a sheet added since (sent whole)", (wb) => ({ ...wb, sheets: [...wb.sheets, { ...createSheet("Sheet 3"), cells: { A1: { raw: "3" } } }] }), { 0: 0, 1: undefined, 2: undefined }],
  ])("%s: the stored record becomes the workbook saved", (_, change, sentPerSheet) => {
    const before = stored();
    const after = change(before);
    const sent = cellPatchJson(args(after), before)!;
    expect(sent).not.toBeNull();
    const { data, cellChanges } = JSON.parse(sent);
    for (const [i, count] of Object.entries(sentPerSheet)) {
      const sheet = after.sheets[Number(i)];
      if (count === undefined) expect(data.sheets[i].cells).toEqual(JSON.parse(JSON.stringify(sheet.cells)));
      else expect([data.sheets[i].cells, Object.keys(cellChanges[sheet.id]).length]).toEqual([undefined, count]);
    }
    expect(applied(sent, before)).toEqual(JSON.parse(JSON.stringify(after)));
    expect(JSON.parse(sent)).toMatchObject({ id: after.id, title: after.title, expectedUpdatedAt: "T1" });
  });

  it("goes whole when no sheet can be sent as changes, or when nothing names the stored copy", () => {
    const before = stored();
    const replaced = onSheet(before, 0, (s) => ({ ...s, cells: { ...s.cells } }));
    expect(cellPatchJson(args(replaced), before)).toBeNull();
    const small = { ...before, sheets: [before.sheets[1]] };
    expect(cellPatchJson(args(onSheet(small, 0, (s) => writeRaws(s, { A2: "n2" }))), small)).toBeNull();
    const written = onSheet(before, 0, (s) => writeRaws(s, { A2: "two" }));
    expect(cellPatchJson(args(written, null), before)).toBeNull();
    // Undo back past the stored copy: the map is not one written from it.
    const undone = onSheet(before, 0, (s) => writeRaws(s, { A2: "u" }));
    expect(cellPatchJson(args(before), undone)).toBeNull();
  });

  it("tells the library's refusal of changes from any other", () => {
    expect(isCellsNotFound("Stored cells not found")).toBe(true);
    expect(isCellsNotFound(new Error("Stored cells not found"))).toBe(true);
    expect(isCellsNotFound("Changed elsewhere: the stored spreadsheet is newer than the copy being saved.")).toBe(false);
  });
});
