import { describe, expect, it } from "vitest";
import { computeValues } from "../formula/engine";
import type { Sheet } from "../model";
import { changeLinesInWorkbook, deleteColumn, deleteRow, insertColumn, insertRow } from "./structure";
import { moveFormula, shiftFormula, type LineChange } from "./shift";
import { raws, sheetWith as sheetNamedSheet1 } from "./test-sheets";

// These tests' sheet is named "Data".
const sheetWith = (cells: Record<string, string>, extra: Partial<Sheet> = {}): Sheet =>
  sheetNamedSheet1(cells, { name: "Data", ...extra });

describe("formula reference shifting", () => {
  const own = (p: string | null) => p === null || p.toLowerCase() === "data";
  const insertRow2: LineChange = { axis: "row", kind: "insert", index: 2 };
  const deleteRow2: LineChange = { axis: "row", kind: "delete", index: 2 };
  const insertColB: LineChange = { axis: "col", kind: "insert", index: 1 };
  const deleteColB: LineChange = { axis: "col", kind: "delete", index: 1 };
  it.each<[string, LineChange, string]>([
    ["=A1+A3", insertRow2, "=A1+A4"],
    ["=SUM(A1:A10)", insertRow2, "=SUM(A1:A11)"],
    ["=SUM(A3:A10)", insertRow2, "=SUM(A4:A11)"],
    ["=SUM(A10:A1)", insertRow2, "=SUM(A11:A1)"],
    ["=$A$3*2", insertRow2, "=$A$4*2"],
    ["=a3", insertRow2, "=A4"],
    ["=A2", insertRow2, "=A2"],
    ["=A3+1", deleteRow2, "=#REF!+1"],
    ["=A4", deleteRow2, "=A3"],
    ["=SUM(A1:A10)", deleteRow2, "=SUM(A1:A9)"],
    ["=SUM(A3:A5)", deleteRow2, "=SUM(A3:A4)"],
    ["=SUM(A3:A3)", deleteRow2, "=SUM(#REF!)"],
    ["=C1+B1", insertColB, "=D1+C1"],
    ["=A1+B1", deleteColB, "=A1+#REF!"],
    ["=SUM(A1:D1)", deleteColB, "=SUM(A1:C1)"],
    ["=Data!A3", insertRow2, "=Data!A4"],
    ["='Data'!A3", insertRow2, "='Data'!A4"],
    ["=Other!A3", insertRow2, "=Other!A3"],
    ["=IF(A3>1,\"A3\",'B3')", insertRow2, "=IF(A4>1,\"A3\",'B3')"],
    ["=LOG10(A3)", insertRow2, "=LOG10(A4)"],
    ["=A3!=2", insertRow2, "=A4!=2"],
    ["=2A3", insertRow2, "=2A3"],
    ["=COUNTIF(A1:A5,\">A3\")", insertRow2, "=COUNTIF(A1:A6,\">A3\")"],
  ])("%s after %j → %s", (formula, change, expected) => {
    expect(shiftFormula(formula, change, own)).toBe(expected);
  });
});

describe("a formula moved by a distance", () => {
  it.each<[string, number, number, string]>([
    ["=B2*C2", 0, 1, "=B3*C3"],
    ["=$B$2*C2", 0, 3, "=$B$2*C5"],
    ["=B$2+$B2", 2, 2, "=D$2+$B4"],
    ["=SUM(A1:A10)/$A$11", 0, 1, "=SUM(A2:A11)/$A$11"],
    ["=Other!A1+'My Sheet'!B1", 1, 0, "=Other!B1+'My Sheet'!C1"],
    ['=IF(A2>1,"A2",LOG10(A2))', 0, -1, '=IF(A1>1,"A2",LOG10(A1))'],
    ["=A1+1", 0, -1, "=#REF!+1"],
    ["=SUM(A1:A3)", -1, 0, "=SUM(#REF!)"],
    ["=A1", 0, 0, "=A1"],
  ])("%s by %i, %i → %s", (formula, dCol, dRow, expected) => {
    expect(moveFormula(formula, dCol, dRow)).toBe(expected);
  });
});

describe("row and column insert and delete", () => {
  it("insert row moves cells, names, heights and validations at or below the index", () => {
    const s = insertRow(
      sheetWith(
        { A1: "top", A3: "moved", B5: "x" },
        { rowNames: { "2": "r" }, rowHeights: { "0": 30, "2": 40 }, dataValidations: { A3: { type: "list", list: ["a"] } } },
      ),
      2,
    );
    expect(raws(s)).toEqual({ A1: "top", A4: "moved", B6: "x" });
    expect(s.rowNames).toEqual({ "3": "r" });
    expect(s.rowHeights).toEqual({ "0": 30, "3": 40 });
    expect(Object.keys(s.dataValidations!)).toEqual(["A4"]);
  });

  it("delete row at 1 with heights {0:30, 1:50, 2:40} gives {0:30, 1:40}", () => {
    const s = deleteRow(sheetWith({}, { rowHeights: { "0": 30, "1": 50, "2": 40 } }), 1);
    expect(s.rowHeights).toEqual({ "0": 30, "1": 40 });
  });

  it("delete row 0 removes A1's validation and moves A2's to A1", () => {
    const s = deleteRow(sheetWith({}, { dataValidations: { A1: { type: "number" }, A2: { type: "text" } } }), 0);
    expect(s.dataValidations).toEqual({ A1: { type: "text" } });
  });

  it("column operations move column names and widths, not rows", () => {
    const s = insertColumn(sheetWith({ B1: "b" }, { columnNames: { "1": "B" }, columnWidths: { "1": 80 }, rowHeights: { "1": 30 } }), 0);
    expect(raws(s)).toEqual({ C1: "b" });
    expect(s.columnNames).toEqual({ "2": "B" });
    expect(s.columnWidths).toEqual({ "2": 80 });
    expect(s.rowHeights).toEqual({ "1": 30 });
    expect(raws(deleteColumn(s, 2))).toEqual({});
  });

  it.each<[string, number | undefined, (s: Sheet) => Sheet, number]>([
    ["insert at 0 with frozen 2", 2, (s) => insertRow(s, 0), 3],
    ["delete at 2 with frozen 2", 2, (s) => deleteRow(s, 2), 2],
    ["delete at 1 with frozen 2", 2, (s) => deleteRow(s, 1), 1],
    ["insert at 0 with none", undefined, (s) => insertRow(s, 0), 0],
    ["insert at 3 with frozen 2", 2, (s) => insertRow(s, 3), 2],
  ])("frozen rows: %s", (_name, frozen, op, expected) => {
    expect(op(sheetWith({}, { frozenRows: frozen })).frozenRows).toBe(expected);
  });

  it.each<[string, (s: Sheet) => Sheet, unknown]>([
    ["insert at 2 moves A3:B4 to A4:B5", (s) => insertRow(s, 2), [{ start: { col: 0, row: 3 }, end: { col: 1, row: 4 } }]],
    ["delete the merge's only row", () => deleteRow(sheetWith({}, { mergedCells: [{ start: { col: 0, row: 2 }, end: { col: 1, row: 2 } }] }), 2), []],
    ["delete inside shrinks", (s) => deleteRow(s, 3), [{ start: { col: 0, row: 2 }, end: { col: 1, row: 2 } }]],
    ["delete above moves up", (s) => deleteRow(s, 0), [{ start: { col: 0, row: 1 }, end: { col: 1, row: 2 } }]],
    ["column insert inside grows", (s) => insertColumn(s, 1), [{ start: { col: 0, row: 2 }, end: { col: 2, row: 3 } }]],
  ])("merges: %s", (_name, op, expected) => {
    const base = sheetWith({ A3: "anchor" }, { mergedCells: [{ start: { col: 0, row: 2 }, end: { col: 1, row: 3 } }] });
    expect(op(base).mergedCells).toEqual(expected);
  });

  it("a merge A2:B3 grows to A2:B4 on insert at 2, and A3 is emptied by the move", () => {
    const s = insertRow(sheetWith({ A3: "x" }, { mergedCells: [{ start: { col: 0, row: 1 }, end: { col: 1, row: 2 } }] }), 2);
    expect(s.mergedCells).toEqual([{ start: { col: 0, row: 1 }, end: { col: 1, row: 3 } }]);
    expect(s.cells.A3).toBeUndefined();
  });

  it("totals keep adding the same cells after an insert above them", () => {
    const before = sheetWith({ A1: "1", A2: "2", A3: "=SUM(A1:A2)", B1: "=A3*10" });
    const after = insertRow(before, 1);
    expect(raws(after)).toEqual({ A1: "1", A3: "2", A4: "=SUM(A1:A3)", B1: "=A4*10" });
    expect(computeValues(after.cells).B1).toBe("30");
  });

  it("notes move with their cells and rule ranges follow the rows", () => {
    const s = insertRow(
      sheetWith({ A2: "x" }, { notes: { A2: "hi", ZZ: "odd key" }, conditionalFormats: [{ id: "r", range: "A1:A3", operator: ">", value: "1" }] }),
      0,
    );
    expect(s.notes).toEqual({ A3: "hi", ZZ: "odd key" });
    expect(s.conditionalFormats![0].range).toBe("A2:A4");
    const gone = deleteRow(sheetWith({}, { conditionalFormats: [{ id: "r", range: "A1", operator: ">", value: "1" }] }), 0);
    expect(gone.conditionalFormats).toEqual([]);
  });

  it("keys in another form stay where they are", () => {
    const s = insertRow(sheetWith({ a1: "lower", "$A$1": "marked", note: "x" }), 0);
    expect(raws(s)).toEqual({ a1: "lower", "$A$1": "marked", note: "x" });
  });

  it.each([0, 1, 3, 7])("insert then delete at %i gives the sheet back", (index) => {
    const base = sheetWith(
      { A1: "1", B2: "=A1+C4", C4: "=SUM(A1:B3)", D9: "t" },
      { rowHeights: { "1": 30 }, frozenRows: 2, mergedCells: [{ start: { col: 0, row: 1 }, end: { col: 2, row: 4 } }] },
    );
    expect(deleteRow(insertRow(base, index), index)).toEqual({ ...base, frozenRows: 2 });
    expect(deleteColumn(insertColumn(base, index), index)).toEqual({ ...base, frozenCols: 0 });
  });

  it("other sheets' references into the changed sheet are adjusted too", () => {
    const data = sheetWith({ A1: "1", A2: "2", A3: "=SUM(A1:A2)" });
    const report: Sheet = { ...sheetWith({ A1: "=Data!A3", A2: "=A3", A3: "='data'!A2" }), id: "s2", name: "Report" };
    const [d, r] = changeLinesInWorkbook([data, report], "s1", "row", "delete", 0);
    expect(raws(d)).toEqual({ A1: "2", A2: "=SUM(A1:A1)" });
    expect(raws(r)).toEqual({ A1: "=Data!A2", A2: "=A3", A3: "='data'!A1" });
    expect(computeValues(r.cells, [d, r]).A1).toBe("2");
    const untouched: Sheet = { ...sheetWith({ A1: "=A3" }), id: "s3", name: "Plain" };
    expect(changeLinesInWorkbook([data, untouched], "s1", "row", "insert", 0)[1]).toBe(untouched);
  });
});

describe("insert then delete is the identity, over generated sheets", () => {
  // A small seeded generator keeps the cases reproducible.
  function generator(seed: number) {
    let state = seed >>> 0;
    const next = () => ((state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32);
    const int = (n: number) => Math.floor(next() * n);
    const ref = () => `${"$".repeat(int(2))}${"ABCDEF"[int(6)]}${"$".repeat(int(2))}${1 + int(8)}`;
    return { int, ref };
  }

  it.each(Array.from({ length: 40 }, (_, i) => i + 1))("seed %i", (seed) => {
    const g = generator(seed);
    const cells: Record<string, string> = {};
    for (let i = 0; i < 12; i++) {
      const key = `${"ABCDEF"[g.int(6)]}${1 + g.int(8)}`;
      const forms = [String(g.int(100)), `=${g.ref()}+${g.ref()}`, `=SUM(${g.ref()}:${g.ref()})`, `=IF(${g.ref()}>1,"${g.ref()}",Data!${g.ref()})`];
      cells[key] = forms[g.int(forms.length)];
    }
    const base = sheetWith(cells, {
      rowHeights: { [String(g.int(8))]: 30 },
      columnWidths: { [String(g.int(6))]: 80 },
      notes: { [`${"ABCDEF"[g.int(6)]}${1 + g.int(8)}`]: "n" },
      frozenRows: g.int(3),
      frozenCols: g.int(3),
    });
    const index = g.int(9);
    expect(deleteRow(insertRow(base, index), index)).toEqual(base);
    expect(deleteColumn(insertColumn(base, index), index)).toEqual(base);
  });
});
