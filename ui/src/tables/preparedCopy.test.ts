import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { CellMap, Sheet } from "../engines/sheets";
import { copyCellMap } from "./cellDiff";
import { writeRaws } from "./model";
import { dropPreparedCopy, prepareCopy, PREPARE_FROM, takePreparedCopy } from "./preparedCopy";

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
