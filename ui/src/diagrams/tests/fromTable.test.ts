import { describe, expect, it } from "vitest";

import type { SpreadsheetRecord } from "../../engines/sheets";
import { newChartConfig } from "../content";
import { chartFromTable, tableChoices, TableDataError } from "../fromTable";

const COLS = "ABCDEFGH";

// A record as the Tables page stores it: rows of raw cell texts from A1.
function table(rows: string[][], extra: Record<string, unknown> = {}): SpreadsheetRecord {
  const cells: Record<string, { raw: string }> = {};
  rows.forEach((row, r) => row.forEach((raw, c) => raw !== "" && (cells[`${COLS[c]}${r + 1}`] = { raw })));
  const sheet = { id: "s1", name: "Sheet 1", cells, columnNames: {}, rowNames: {} };
  return { id: "t1", title: "Record title", data: JSON.stringify({ sheets: [sheet], activeSheetId: "s1", ...extra }) };
}

const rowsOf = (n: number) => [["Month", "Sales"], ...Array.from({ length: n }, (_, i) => [`M${i + 1}`, String(i * 3)])];

describe("chart data from a table", () => {
  it.each([
    [11, "line"],
    [10, "bar"],
  ])("%i data rows give a %s chart", (n, type) => {
    const chart = chartFromTable(table(rowsOf(n)), newChartConfig());
    expect(chart.type).toBe(type);
    expect(chart.data).toHaveLength(n);
    expect(chart.data[1]).toEqual({ Month: "M2", Sales: 3 });
  });

  it("plots the first later column holding numbers, past a text-only one", () => {
    const chart = chartFromTable(
      table([
        ["Name", "Note", "Score"],
        ["Ann", "late", "7"],
        ["Bo", "ok", "9.5"],
      ]),
      { ...newChartConfig(), title: "Kept", showLegend: true, colors: ["#123456"] },
    );
    expect(chart).toMatchObject({ xKey: "Name", xLabel: "Name", yKey: "Score", yLabel: "Score", title: "Kept", showLegend: true, colors: ["#123456"] });
  });

  it("without a numeric column plots the second, and with one column the first without a y label", () => {
    expect(chartFromTable(table([["A", "B"], ["x", "y"]]), newChartConfig()).yKey).toBe("B");
    const one = chartFromTable(table([["Only"], ["x"]]), { ...newChartConfig(), yLabel: "old" });
    expect(one.yKey).toBe("Only");
    expect(one.yLabel).toBeUndefined();
  });

  it("reads the workbook's active sheet, else the first", () => {
    const sheets = [
      { id: "a", name: "One", cells: { A1: { raw: "First" }, A2: { raw: "1" } }, columnNames: {}, rowNames: {} },
      { id: "b", name: "Two", cells: { A1: { raw: "Second" }, B1: { raw: "v" }, A2: { raw: "x" } }, columnNames: {}, rowNames: {} },
    ];
    expect(chartFromTable({ id: "t", data: { sheets, activeSheetId: "b" } }, newChartConfig()).xKey).toBe("Second");
    expect(chartFromTable({ id: "t", data: { sheets, activeSheetId: "gone" } }, newChartConfig()).xKey).toBe("First");
  });

  it.each([
    ["no sheets", { id: "t", data: { sheets: [] } }, "That table has no sheets yet", "empty spreadsheet"],
    ["an empty sheet", table([]), "That table has no data yet", "no rows"],
  ])("a table with %s says so", (_, record, title, message) => {
    const attempt = () => chartFromTable(record as SpreadsheetRecord, newChartConfig());
    expect(attempt).toThrow(TableDataError);
    expect(attempt).toThrow(message);
    try {
      attempt();
    } catch (err) {
      expect((err as TableDataError).title).toBe(title);
    }
  });

  it("names each table by its workbook title, else the record's, else Untitled", () => {
    expect(
      tableChoices([
        { id: "1", title: "Rec", data: JSON.stringify({ title: "Workbook", sheets: [] }) },
        { id: "2", title: "Rec only", data: "{}" },
        { id: "3", data: {} },
        { id: "4", title: "Broken", data: "{not json" },
      ]),
    ).toEqual([
      { id: "1", title: "Workbook" },
      { id: "2", title: "Rec only" },
      { id: "3", title: "Untitled" },
      { id: "4", title: "Broken" },
    ]);
  });
});
