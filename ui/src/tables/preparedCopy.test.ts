import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { CellMap, Sheet, Workbook } from "../engines/sheets";
import { copyCellMap } from "./cellDiff";
import { makeStep, restoreStep } from "./history";
import { applyFormat, removeCells, replaceAll, writeRaws } from "./model";
import { dropPreparedCopy, keysOf, prepareCopy, PREPARE_FROM, takePreparedCopy } from "./preparedCopy";

function bigMap(size: number): CellMap {
  const cells: CellMap = {};
  for (let i = 1; i <= size; i++) cells[`A${i}`] = { raw: String(i) };
  return cells;
}

const sheetOf = (cells: CellMap): Sheet => ({ id: "s", name: "Sheet 1", cells, columnNames: {}, rowNames: {} });

describe("a cell map copied ahead of the write", () => {
  let clock = 0;
  beforeEach(() => {
    vi.useFakeTimers();
    // Each look at the clock is a millisecond later, so an idle slice copies a part and stops.
    clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => ++clock);
  });
  afterEach(() => {
    dropPreparedCopy();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  const source = bigMap(PREPARE_FROM * 3);

  it.each([
    ["before any slice ran", 0],
    ["after one slice", 1],
    ["after every slice", 1000],
  ])("a write taken %s holds exactly the source's cells, in a map of its own", (_, slices) => {
    prepareCopy(source);
    for (let i = 0; i < slices; i++) vi.advanceTimersToNextTimer();
    const next = writeRaws(sheetOf(source), { A2: "changed", B1: "new" });
    expect(Object.keys(next.cells)).toHaveLength(Object.keys(source).length + 1);
    expect(next.cells.A2.raw).toBe("changed");
    expect(next.cells.B1.raw).toBe("new");
    expect(next.cells.A3).toBe(source.A3);
    expect(next.cells[`A${PREPARE_FROM * 3}`]).toBe(source[`A${PREPARE_FROM * 3}`]);
    // The stored map is untouched.
    expect(source.A2.raw).toBe("2");
    expect("B1" in source).toBe(false);
  });

  it("hands a copy out once: the next copy of the same map is a fresh one", () => {
    prepareCopy(source);
    vi.runAllTimers();
    const first = copyCellMap(source);
    first.A1 = { raw: "written" };
    const second = copyCellMap(source);
    expect(second).not.toBe(first);
    expect(second.A1).toBe(source.A1);
    expect(takePreparedCopy(source)).toBeNull();
  });

  it("leaves another map's copy alone, and drops what a newer map replaces", () => {
    const other = bigMap(PREPARE_FROM * 2);
    prepareCopy(source);
    vi.runAllTimers();
    expect(takePreparedCopy(other)).toBeNull();
    prepareCopy(other);
    vi.runAllTimers();
    expect(takePreparedCopy(source)).toBeNull();
    expect(Object.keys(takePreparedCopy(other)!)).toHaveLength(PREPARE_FROM * 2);
  });

  it("does not prepare a small map", () => {
    const small = bigMap(PREPARE_FROM - 1);
    prepareCopy(small);
    vi.runAllTimers();
    expect(takePreparedCopy(small)).toBeNull();
  });

  it("copies in slices while idle rather than all at once", () => {
    prepareCopy(source);
    vi.advanceTimersToNextTimer();
    expect(vi.getTimerCount()).toBe(1);
    vi.runAllTimers();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("the key list a write carries to the next copy", () => {
  afterEach(() => dropPreparedCopy());

  const workbookOf = (sheet: Sheet): Workbook => ({ id: "w", title: "W", sheets: [sheet], activeSheetId: sheet.id, createdAt: "", updatedAt: "", scope_id: null });
  // Each write starts from the map the one before made, as edits of the shown sheet do.
  const writes: [string, (s: Sheet) => Sheet][] = [
    ["a text into a present cell", (s) => writeRaws(s, { A2: "two" })],
    ["texts into new cells, one between present ones", (s) => writeRaws(s, { C1: "c", B3: "b", A0: "x" })],
    ["a cell removed, another written", (s) => writeRaws(removeCells(s, ["A1"]), { A1: "back at the end" })],
    ["cells removed, one absent", (s) => removeCells(s, ["A3", "Q9", "B3"])],
    ["a format over present and new cells, a key twice", (s) => applyFormat(s, ["A4", "D1", "D1", "E1"], { bold: true })],
    ["a key named like an index, which objects list first", (s) => writeRaws(s, { "7": "seven", F1: "f" })],
    ["a write after that, from keys listed afresh", (s) => writeRaws(s, { G1: "g" })],
    ["a replace over every text", (s) => replaceAll(s, "e", "E")],
  ];

  it("lists exactly the map's own keys in its own order, write after write and through an undo", () => {
    let sheet = sheetOf(bigMap(50));
    const steps: [string, Sheet, Sheet][] = [];
    for (const [what, write] of writes) {
      const before = sheet;
      sheet = write(sheet);
      steps.push([what, before, sheet]);
      expect([what, keysOf(sheet.cells)]).toEqual([what, Object.keys(sheet.cells)]);
      const copy = copyCellMap(sheet.cells);
      expect([what, Object.keys(copy)]).toEqual([what, Object.keys(sheet.cells)]);
      expect(copy).toEqual(sheet.cells);
    }
    // Undo puts removed cells back, at the end of the map's order.
    const [, earlier, later] = steps[3];
    const undone = restoreStep(makeStep(workbookOf(earlier), workbookOf(later)), workbookOf(later))!;
    expect(undone.sheets[0].cells).toEqual(earlier.cells);
    expect(keysOf(undone.sheets[0].cells)).toEqual(Object.keys(undone.sheets[0].cells));
  });

  it("a prepared copy of the latest write's map holds its cells, in its order", () => {
    const next = writeRaws(sheetOf(bigMap(PREPARE_FROM)), { A5: "five", Z1: "z" });
    vi.useFakeTimers();
    try {
      prepareCopy(next.cells);
      vi.runAllTimers();
      const copy = takePreparedCopy(next.cells)!;
      expect(Object.keys(copy)).toEqual(Object.keys(next.cells));
      expect(copy).toEqual(next.cells);
    } finally {
      vi.useRealTimers();
    }
  });
});
