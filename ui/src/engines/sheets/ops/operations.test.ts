import { describe, expect, it } from "vitest";
import { fillSeries } from "./fill";
import { mergeAnchor, mergeCells, unmergeCells } from "./merges";
import { computeConditionalFormats, getValidation, matchesRule } from "./rules";
import { sortSheet } from "./sort";
import { extractTable, rowsToRecords } from "./table";
import { raws, sheetWith } from "./test-sheets";


describe("merges", () => {
  it("merging from C3 to A1 stores A1:C3 and keeps only A1's content", () => {
    const s = mergeCells(sheetWith({ A1: "keep", B2: "lost", C3: "lost", D4: "outside" }), { col: 2, row: 2 }, { col: 0, row: 0 });
    expect(s.mergedCells).toEqual([{ start: { col: 0, row: 0 }, end: { col: 2, row: 2 } }]);
    expect(raws(s)).toEqual({ A1: "keep", D4: "outside" });
  });

  it("a new merge replaces the merges it overlaps and keeps the others", () => {
    const s = sheetWith({}, {
      mergedCells: [
        { start: { col: 0, row: 0 }, end: { col: 1, row: 0 } },
        { start: { col: 5, row: 5 }, end: { col: 6, row: 6 } },
      ],
    });
    const merged = mergeCells(s, { col: 1, row: 0 }, { col: 2, row: 1 });
    expect(merged.mergedCells).toEqual([
      { start: { col: 5, row: 5 }, end: { col: 6, row: 6 } },
      { start: { col: 1, row: 0 }, end: { col: 2, row: 1 } },
    ]);
  });

  it.each<[string, { col: number; row: number }, { col: number; row: number } | null]>([
    ["inside", { col: 1, row: 1 }, { col: 0, row: 0 }],
    ["the anchor", { col: 0, row: 0 }, { col: 0, row: 0 }],
    ["outside", { col: 3, row: 0 }, null],
  ])("mergeAnchor of a cell %s", (_name, ref, expected) => {
    const s = sheetWith({}, { mergedCells: [{ start: { col: 0, row: 0 }, end: { col: 2, row: 2 } }] });
    expect(mergeAnchor(s, ref)).toEqual(expected);
  });

  it("unmerge given B2 removes the merge A1:C3; a cell in no merge changes nothing", () => {
    const s = sheetWith({}, { mergedCells: [{ start: { col: 0, row: 0 }, end: { col: 2, row: 2 } }] });
    expect(unmergeCells(s, { col: 1, row: 1 }).mergedCells).toEqual([]);
    expect(unmergeCells(s, { col: 5, row: 5 })).toBe(s);
  });
});

describe("fillSeries", () => {
  it.each<[string[], number, string[]]>([
    [["1", "3"], 3, ["5", "7", "9"]],
    [["a", "b"], 3, ["a", "b", "a"]],
    [["5"], 2, ["5", "5"]],
    [["x", "2", "y", "4"], 1, ["6"]],
    [["0.1", "0.2"], 3, ["0.30000000000000004", "0.4", "0.5"]],
    [["10", "7"], 2, ["4", "1"]],
    [["=A1", "=A2"], 3, ["=A1", "=A2", "=A1"]],
    [["1", " ", "3"], 1, ["5"]],
    [["1", "2"], 0, []],
    [[], 3, []],
  ])("%j × %i → %j", (values, count, expected) => {
    expect(fillSeries(values, count)).toEqual(expected);
  });
});

describe("sortSheet", () => {
  const base = () => sheetWith({ A1: "Name", B1: "Score", A2: "10", B2: "a", A3: "", B3: "b", A4: "-5", B4: "c", A5: "apple", B5: "d" });

  it("ascending: -5, empty, 10, apple, rows moving whole", () => {
    const s = sortSheet(base(), 0, "asc");
    expect([2, 3, 4, 5].map((r) => s.cells[`A${r}`]?.raw ?? "")).toEqual(["-5", "", "10", "apple"]);
    expect([2, 3, 4, 5].map((r) => s.cells[`B${r}`]?.raw)).toEqual(["c", "b", "a", "d"]);
    expect(s.cells.A1.raw).toBe("Name");
  });

  it("descending reverses the comparison", () => {
    const s = sortSheet(base(), 0, "desc");
    expect([2, 3, 4, 5].map((r) => s.cells[`A${r}`]?.raw ?? "")).toEqual(["apple", "10", "", "-5"]);
  });

  it("sorts by computed values, texts ignoring case, stably", () => {
    const s = sortSheet(sheetWith({ A1: "h", A2: "=2*5", A3: "b", A4: "B", A5: "3" }), 0, "asc");
    expect([2, 3, 4, 5].map((r) => s.cells[`A${r}`].raw)).toEqual(["3", "=2*5", "b", "B"]);
  });

  it("no direction or an empty sheet leaves the sheet as it is", () => {
    const s = base();
    expect(sortSheet(s, 0, null)).toBe(s);
    const empty = sheetWith({});
    expect(sortSheet(empty, 0, "asc")).toBe(empty);
  });

  it("rows above a later header row stay in place", () => {
    const s = sortSheet(sheetWith({ A1: "title", A2: "head", A3: "2", A4: "1" }), 0, "asc", 1);
    expect(raws(s)).toEqual({ A1: "title", A2: "head", A3: "1", A4: "2" });
  });
});

describe("extractTable and rowsToRecords", () => {
  it("takes the used rectangle's first row as headers, empty headers named by letter", () => {
    const s = sheetWith({ B2: "Name", C2: "", D2: "Total", B3: "a", C3: "1", D3: "=C3*2", B5: "b" });
    s.cells.C2 = { raw: "", format: { bold: true } };
    const t = extractTable(s);
    expect(t.headers).toEqual(["Name", "C", "Total"]);
    expect(t.rows).toEqual([
      ["a", 1, 2],
      ["", "", ""],
      ["b", "", ""],
    ]);
  });

  it("an empty sheet has no headers and no rows", () => {
    expect(extractTable(sheetWith({ A1: "" }))).toEqual({ headers: [], rows: [] });
  });

  it("cross-sheet values come through when the sheets are given", () => {
    const other = { ...sheetWith({ A1: "7" }), id: "s2", name: "Other" };
    const s = sheetWith({ A1: "=Other!A1" });
    expect(extractTable(s, [s, other]).headers).toEqual(["7"]);
    expect(extractTable(s).headers).toEqual(["#REF!"]);
  });

  it("records map headers to values; a later equal header wins; short rows give empty texts", () => {
    expect(rowsToRecords(["a", "b", "a"], [[1, 2, 3], [4]])).toEqual([
      { a: 3, b: 2 },
      { a: "", b: "" },
    ]);
  });
});

describe("conditional formats", () => {
  const values = { A1: "7", A2: "", A3: "x" };
  it.each<[string, string, string | undefined, string[]]>([
    [">", "5", undefined, ["A1"]],
    ["!=", "x", undefined, ["A1", "A2"]],
    ["=", "x", undefined, ["A3"]],
    ["contains", "X", undefined, ["A3"]],
    ["contains", "", undefined, ["A1", "A2", "A3"]],
    ["notContains", "x", undefined, ["A1", "A2"]],
    ["between", "10", "6", ["A1"]],
    ["between", "6", undefined, []],
    ["<", "", undefined, []],
    ["<=", "7", undefined, ["A1"]],
    ["~", "7", undefined, []],
  ])("%s %s (%s) over 7, empty, x styles %j", (operator, value, value2, expected) => {
    const s = sheetWith({}, { conditionalFormats: [{ id: "r", range: "A1:A3", operator, value, value2, fill: "#fef08a" }] });
    expect(Object.keys(computeConditionalFormats(s, values)).sort()).toEqual(expected);
  });

  it("later rules win per property; single-cell and marked ranges work; bad ranges are skipped", () => {
    const s = sheetWith({}, {
      conditionalFormats: [
        { id: "1", range: "A1:A3", operator: ">", value: "1", fill: "#111111", bold: true },
        { id: "2", range: "$A$1", operator: ">", value: "1", fill: "#222222", textColor: "#333333" },
        { id: "3", range: "nonsense", operator: ">", value: "1", fill: "#444444" },
      ],
    });
    expect(computeConditionalFormats(s, values)).toEqual({ A1: { fill: "#222222", bold: true, textColor: "#333333" } });
  });

  it("matchesRule reads numbers after trimming", () => {
    expect(matchesRule(" 8 ", { operator: ">", value: "5" })).toBe(true);
  });
});

describe("getValidation", () => {
  it("finds the rule stored under the cell's key", () => {
    const s = sheetWith({}, { dataValidations: { B2: { type: "list", list: ["a", "b"] } } });
    expect(getValidation(s, { col: 1, row: 1 })).toEqual({ type: "list", list: ["a", "b"] });
    expect(getValidation(s, { col: 0, row: 0 })).toBeNull();
  });
});
