import { describe, expect, it } from "vitest";

import type { ChartConfig } from "../chartConfig";
import { addColumn, addRow, deleteRow, editCell, newColumnName, pastedGrid, pasteGrid, renameColumn } from "../dataTable";

const chart = (data: ChartConfig["data"], extra: Partial<ChartConfig> = {}): ChartConfig => ({ type: "bar", data, ...extra });
const SALES = chart([{ name: "A", value: 1 }], { xKey: "name", yKey: "value" });

// The edit as the panel applies it: the clipboard text pasted at (row, column), or null for an ordinary paste.
function paste(config: ChartConfig, row: number, column: string, text: string): ChartConfig | null {
  const grid = pastedGrid(text);
  return grid && pasteGrid(config, row, column, grid);
}

describe("editing a cell", () => {
  it.each([
    ["12", 12],
    ["  12 ", 12],
    ["-3.5", -3.5],
    ["1e3", 1000],
    ["12a", "12a"],
    ["", ""],
    [" ", " "],
    ["1,000", "1,000"],
    ["1e999", "1e999"],
  ])("the text %j is stored as %j", (text, stored) => {
    const next = editCell(SALES, 0, "value", text);
    expect(next.data[0].value).toBe(stored);
  });

  it("replaces only that cell, in a copy", () => {
    const before = chart([{ name: "A", value: 1 }, { name: "B", value: 2 }]);
    const snapshot = structuredClone(before);
    const next = editCell(before, 1, "name", "Bee");
    expect(next.data).toEqual([{ name: "A", value: 1 }, { name: "Bee", value: 2 }]);
    expect(before).toEqual(snapshot);
    expect(next.data[0]).toBe(before.data[0]);
  });
});

describe("pasting", () => {
  it.each([
    ["one plain line", "hello"],
    ["one line with commas but no tab", "a,1"],
    ["one line after dropping carriage returns and empty lines", "\r\nhello\r\n\r\n"],
    ["nothing", ""],
  ])("%s is an ordinary paste", (_, text) => {
    expect(pastedGrid(text)).toBeNull();
  });

  it.each([
    ["tabs, trimmed", "a\t 1 \nb\t2", [["a", "1"], ["b", "2"]]],
    ["commas when there is no tab", "a, 1\r\nb,2\r\n", [["a", "1"], ["b", "2"]]],
    ["tabs win over commas", "a,b\t1\nc\t2", [["a,b", "1"], ["c", "2"]]],
    ["a single line with a tab", "x\ty", [["x", "y"]]],
    ["empty lines dropped", "a,1\n\n\nb,2\n", [["a", "1"], ["b", "2"]]],
  ])("splits %s", (_, text, grid) => {
    expect(pastedGrid(text)).toEqual(grid);
  });

  it("three tab-separated lines of three cells into the first cell of a two-column, one-row table", () => {
    const next = paste(SALES, 0, "name", "Q1\t10\t4\nQ2\t20\t5\nQ3\t30\t6")!;
    expect(next.data).toEqual([
      { name: "Q1", value: 10, series2: 4 },
      { name: "Q2", value: 20, series2: 5 },
      { name: "Q3", value: 30, series2: 6 },
    ]);
  });

  it("keeps only the first cell of each line when pasted into the last column", () => {
    const next = paste(chart([{ name: "A", value: 1 }]), 0, "value", "a,1\nb,2")!;
    expect(next.data).toEqual([
      { name: "A", value: "a" },
      { name: "", value: "b" },
    ]);
  });

  it("pads appended rows with empty texts and leaves the rows above alone", () => {
    const next = paste(chart([{ name: "A", value: 1 }, { name: "B", value: 2 }]), 1, "value", "5\n6\n7")!;
    expect(next.data).toEqual([
      { name: "A", value: 1 },
      { name: "B", value: 5 },
      { name: "", value: 6 },
      { name: "", value: 7 },
    ]);
  });

  it("gives new columns to every row, so they stay in the first row's keys", () => {
    const next = paste(chart([{ name: "A", value: 1 }, { name: "B", value: 2 }]), 1, "name", "x\t1\t2\t3\ny");
    expect(next!.data).toEqual([
      { name: "A", value: 1, series2: "", series3: "" },
      { name: "x", value: 1, series2: 2, series3: 3 },
      { name: "y", value: "", series2: "", series3: "" },
    ]);
  });

  it("into an empty table uses the x and plotted keys as its columns", () => {
    expect(paste(chart([], { xKey: "month", yKey: "rain" }), 0, "month", "Jan,3\nFeb,4")!.data).toEqual([
      { month: "Jan", rain: 3 },
      { month: "Feb", rain: 4 },
    ]);
    expect(paste(chart([]), 0, "name", "a\tb")!.data).toEqual([{ name: "a", value: "b" }]);
  });

  it.each([
    ["sets both keys when neither was set", {}, { xKey: "name", yKey: "value" }],
    ["keeps keys that were set", { xKey: "value", yKey: "name" }, { xKey: "value", yKey: "name" }],
  ])("%s", (_, keys, expected) => {
    const next = paste(chart([{ name: "A", value: 1 }], keys), 0, "name", "a,1\nb,2")!;
    expect({ xKey: next.xKey, yKey: next.yKey }).toEqual(expected);
  });

  it("a one-column table gets its first column as both keys when the paste fits it", () => {
    const next = paste(chart([{ only: "a" }]), 0, "only", "x\ny")!;
    expect(next).toMatchObject({ xKey: "only", yKey: "only", data: [{ only: "x" }, { only: "y" }] });
  });
});

describe("renaming a column", () => {
  it("renames the key in every row in its place and moves the plotted key", () => {
    const before = chart([{ name: "A", value: 1, extra: "x" }, { name: "B", value: 2, extra: "y" }], { xKey: "name", yKey: "value" });
    const next = renameColumn(before, "value", " sales ");
    expect(next.data.map((r) => Object.keys(r))).toEqual([
      ["name", "sales", "extra"],
      ["name", "sales", "extra"],
    ]);
    expect(next.data.map((r) => r.sales)).toEqual([1, 2]);
    expect(next).toMatchObject({ xKey: "name", yKey: "sales" });
  });

  it.each([
    ["the x key set", { xKey: "name", yKey: "value" }, "name", { xKey: "label", yKey: "value" }],
    ["keys left to their defaults", {}, "value", { xKey: undefined, yKey: "label" }],
    ["a column that is neither key", { xKey: "name", yKey: "value" }, "extra", { xKey: "name", yKey: "value" }],
  ])("with %s, the keys follow the name", (_, keys, from, expected) => {
    const next = renameColumn(chart([{ name: "A", value: 1, extra: "" }], keys), from, "label");
    expect({ xKey: next.xKey, yKey: next.yKey }).toEqual(expected);
  });

  it("on an empty table names the keys it shows", () => {
    expect(renameColumn(chart([]), "value", "sales")).toMatchObject({ data: [], yKey: "sales" });
  });

  it.each([
    ["empty", "   "],
    ["unchanged", " value "],
    ["another column's name, which would merge the two", "name"],
  ])("does nothing when the new name is %s", (_, to) => {
    expect(renameColumn(SALES, "value", to)).toBe(SALES);
  });
});

describe("rows and columns", () => {
  it("+ Row appends empty texts in every column, also to an empty table", () => {
    expect(addRow(SALES).data).toEqual([{ name: "A", value: 1 }, { name: "", value: "" }]);
    expect(addRow(chart([], { xKey: "month" })).data).toEqual([{ month: "", value: "" }]);
  });

  it.each([
    [[{ a: 1, b: 2 }], "series2"],
    [[{ a: 1, b: 2, c: 3 }], "series3"],
    // Never a name a column already has: the two would be one key.
    [[{ a: 1, series2: 2 }], "series3"],
  ])("+ Column on %j adds %s with an empty text in every row", (data, name) => {
    const next = addColumn(chart([...data, { ...data[0] }]));
    expect(next.data.every((r) => r[name] === "")).toBe(true);
    expect(Object.keys(next.data[0]).at(-1)).toBe(name);
  });

  it("+ Column on a table without rows adds nothing", () => {
    const empty = chart([]);
    expect(addColumn(empty)).toBe(empty);
  });

  it("× deletes that row only", () => {
    const three = chart([{ n: "a" }, { n: "b" }, { n: "c" }]);
    expect(deleteRow(three, 1).data).toEqual([{ n: "a" }, { n: "c" }]);
    expect(deleteRow(three, 5)).toBe(three);
  });

  it("new column names count the columns there are", () => {
    expect([newColumnName(["a"]), newColumnName(["a", "b"]), newColumnName(["a", "series2", "series3"])]).toEqual(["series1", "series2", "series4"]);
  });
});
