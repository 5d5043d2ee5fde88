// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";

import { CHART_PALETTES } from "../palettes";
import { cellValueOf, isNumericCell } from "../cellValue";
import { chartColumns, chartXKey, chartYKey, type ChartConfig } from "../chartConfig";
import { chartDrawingOf, MAX_DRAWN_ROWS } from "../drawing";
import { activePaletteName, drawingColors, paletteColors } from "../chartColors";

const chart = (extra: Partial<ChartConfig>): ChartConfig => ({ type: "bar", data: [], ...extra });
const WARM = ["#f59e0b", "#f97316", "#ef4444", "#ec4899", "#a855f7"];

afterEach(() => document.documentElement.removeAttribute("style"));

describe("columns and keys", () => {
  it.each([
    ["the first row's keys, in order", chart({ data: [{ b: 1, a: 2, c: 3 }, { z: 1 }] }), ["b", "a", "c"]],
    ["an empty table's keys", chart({ xKey: "month", yKey: "rain" }), ["month", "rain"]],
    ["an empty table's defaults", chart({}), ["name", "value"]],
    ["an empty table whose keys are one column", chart({ xKey: "n", yKey: "n" }), ["n"]],
    ["a first row that is not a record", chart({ data: [null as never], xKey: "k" }), ["k", "value"]],
  ])("the columns are %s", (_, config, columns) => {
    expect(chartColumns(config)).toEqual(columns);
  });

  it.each([
    ["rows {month, revenue} without keys", chart({ data: [{ month: "Jan", revenue: 5 }] }), "month", "revenue"],
    ["keys set", chart({ data: [{ a: 1, b: 2, c: 3 }], xKey: "c", yKey: "a" }), "c", "a"],
    ["empty keys", chart({ data: [{ a: 1, b: 2 }], xKey: "", yKey: "" }), "a", "b"],
    ["one column", chart({ data: [{ a: 1 }] }), "a", undefined],
  ])("with %s, x and plotted keys are %s and %s", (_, config, x, y) => {
    expect([chartXKey(config), chartYKey(config)]).toEqual([x, y]);
  });
});

describe("cells", () => {
  it.each([
    [12, true],
    ["12", true],
    [" 4.5 ", true],
    ["12a", false],
    ["", false],
    [Number.NaN, false],
    [null, false],
  ])("%j is numeric: %s", (value, numeric) => {
    expect(isNumericCell(value)).toBe(numeric);
  });

  it("a typed number is stored as a number", () => {
    expect([cellValueOf("12"), cellValueOf("12a"), cellValueOf("")]).toEqual([12, "12a", ""]);
  });
});

describe("palettes", () => {
  it.each([
    ["no colours", undefined, "theme"],
    ["an empty list", [], "theme"],
    ["warm's colours", WARM, "warm"],
    ["a list starting with cool's first colour", ["#10b981", "#000000"], "cool"],
    ["a first colour of no palette", ["#123456", ...WARM], null],
    ["warm's first colour in other case (exact comparison)", ["#F59E0B"], null],
    ["gold, whose first colour the theme's fallback shares", ["#E7AC1E", "#C98A00", "#A86F0B", "#F2C04A", "#F8D67F"], "gold"],
  ])("marks the palette for %s", (_, colors, name) => {
    expect(activePaletteName(chart({ colors }))).toBe(name);
  });

  it("choosing a palette stores a copy of its colours; theme stores the theme's colours now", () => {
    const warm = paletteColors("warm");
    expect(warm).toEqual(WARM);
    warm.push("#000");
    expect(CHART_PALETTES.find((p) => p.name === "warm")!.colors).toEqual(WARM);

    document.documentElement.style.setProperty("--chart-1", " #abcdef ");
    expect(paletteColors("theme")).toEqual(["#abcdef", "#6EE7B7", "#38BDF8", "#A78BFA", "#FB7185", "#FBBF24"]);
  });

  it("draws with the chart's own colours, else the theme's at drawing time", () => {
    expect(drawingColors(chart({ colors: ["#111111"] }))).toEqual(["#111111"]);
    expect(drawingColors(chart({ colors: [] }))[0]).toBe("#E7AC1E");
    document.documentElement.style.setProperty("--chart-1", "#222222");
    expect(drawingColors(chart({}))[0]).toBe("#222222");
  });
});

describe("what is drawn", () => {
  it.each([
    ["bar", "bar"],
    ["line", "line"],
    ["pie", "pie"],
    ["area", "area"],
    ["scatter", "scatter"],
    ["donut", "bar"],
    ["", "bar"],
    [undefined, "bar"],
  ])("type %j draws as %s", (type, drawn) => {
    expect(chartDrawingOf(chart({ type: type as string, data: [{ a: 1 }] })).type).toBe(drawn);
  });

  it("draws at most the first rows of a huge table and keeps the data", () => {
    const data = Array.from({ length: MAX_DRAWN_ROWS + 5 }, (_, i) => ({ name: `r${i}`, value: i }));
    const config = chart({ data });
    const drawing = chartDrawingOf(config);
    expect(drawing.rows).toHaveLength(MAX_DRAWN_ROWS);
    expect(drawing.rows.at(-1)).toEqual({ name: `r${MAX_DRAWN_ROWS - 1}`, value: MAX_DRAWN_ROWS - 1 });
    expect(config.data).toHaveLength(MAX_DRAWN_ROWS + 5);
  });

  it("leaves out rows that are not records and ignores fields of the wrong type", () => {
    const config = { type: "line", data: [{ a: "x", b: 1 }, null, 7, { a: "y", b: 2 }], xLabel: 5, showLegend: "yes" } as unknown as ChartConfig;
    expect(chartDrawingOf(config)).toMatchObject({ rows: [{ a: "x", b: 1 }, { a: "y", b: 2 }], xKey: "a", yKey: "b", xLabel: "", showLegend: false });
  });
});
