import { describe, expect, it } from "vitest";

import { tableOfValues, type Sheet } from "../../engines/sheets";
import { chartDataOf, chooseAxes, documentChoices, seriesValue, withXKey, withYKey } from "./chartState";

function sheetOf(cells: Record<string, string>): Sheet {
  return { id: "s", name: "Sheet 1", cells: Object.fromEntries(Object.entries(cells).map(([k, raw]) => [k, { raw }])), columnNames: {}, rowNames: {} };
}

// Values as the page's calculation holds them: here the raw texts themselves.
const axesOf = (cells: Record<string, string>) => chooseAxes(chartDataOf(tableOfValues(sheetOf(cells), cells)));

const PEOPLE = { A1: "Name", B1: "Score", C1: "Notes", A2: "Ada", B2: "91", C2: "sharp", A3: "Bo", B3: "78", A4: "Cy", B4: "85", C4: "late" };

describe("the axes chosen for a table", () => {
  it.each([
    ["texts, numbers and texts with gaps chart the numbers only", PEOPLE, { xKey: "Name", yKeys: ["Score"] }],
    ["a number typed into the notes adds them, in header order", { ...PEOPLE, C3: "12" }, { xKey: "Name", yKeys: ["Score", "Notes"] }],
    ["a header row alone", { A1: "Name", B1: "Score" }, { xKey: "Name", yKeys: [] }],
    ["an empty sheet has no axes", {}, { xKey: "", yKeys: [] }],
    ["numbers written with spaces and exponents read as numbers", { A1: "x", B1: "y", A2: "a", B2: " 1e3 " }, { xKey: "x", yKeys: ["y"] }],
    ["a column without a header is named by its letter", { A1: "Month", A2: "Jan", B2: "4" }, { xKey: "Month", yKeys: ["B"] }],
  ])("%s", (_name, cells, axes) => {
    expect(axesOf(cells)).toEqual(axes);
  });

  it("reads the values the calculation holds, formulas as their results", () => {
    const sheet = sheetOf({ A1: "Item", B1: "Cost", A2: "Tea", B2: "=1+1" });
    const table = tableOfValues(sheet, { A1: "Item", B1: "Cost", A2: "Tea", B2: "2" });
    expect(chartDataOf(table)).toEqual({ headers: ["Item", "Cost"], data: [{ Item: "Tea", Cost: 2 }] });
  });

  it("a header-only sheet has headers but no records", () => {
    expect(chartDataOf(tableOfValues(sheetOf({ A1: "Name" }), { A1: "Name" }))).toEqual({ headers: ["Name"], data: [] });
  });
});

describe("changing the axes", () => {
  const axes = { xKey: "Name", yKeys: ["Score", "Notes"] };
  it("a column chosen for the labels is no longer a series", () => {
    expect(withXKey(axes, "Score")).toEqual({ xKey: "Score", yKeys: ["Notes"] });
  });
  it.each([
    ["ticking appends", "Age", true, ["Score", "Notes", "Age"]],
    ["ticking a series already drawn keeps it once", "Score", true, ["Score", "Notes"]],
    ["clearing removes", "Score", false, ["Notes"]],
  ])("%s", (_name, key, on, yKeys) => {
    expect(withYKey(axes, key, on).yKeys).toEqual(yKeys);
  });
});

describe("values and documents read from outside", () => {
  it.each([
    [5, 5],
    ["7.5", 7.5],
    ["", null],
    ["late", null],
    [Number.NaN, null],
    [undefined, null],
  ])("series value of %j is %j", (v, want) => {
    expect(seriesValue(v as never)).toBe(want);
  });

  it("keeps documents with an id, a missing title as empty text", () => {
    expect(documentChoices([{ id: "d1", title: "Plan" }, { id: "d2" }, { title: "no id" }, null, "x", { id: 3, title: "n" }])).toEqual([
      { id: "d1", title: "Plan" },
      { id: "d2", title: "" },
    ]);
    expect(documentChoices({ documents: [] })).toEqual([]);
  });
});
