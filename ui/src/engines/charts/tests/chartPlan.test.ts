// @vitest-environment jsdom
// What each chart definition hands the charting library: series kind, keys,
// colours, axes and legend. The drawing itself is checked in a browser.
import { afterEach, describe, expect, it } from "vitest";

import type { ChartConfig } from "../chartConfig";
import { chartPlanOf } from "../chartPlan";
import { chartDrawingOf } from "../drawing";

const MONTHS = [
  { month: "Jan", revenue: 5, cost: 2 },
  { month: "Feb", revenue: 8, cost: 3 },
  { month: "Mar", revenue: 6, cost: 4 },
];
const planOf = (extra: Partial<ChartConfig>) => chartPlanOf(chartDrawingOf({ type: "bar", data: MONTHS, ...extra }));
const OWN = ["#123456", "#abcdef"];

afterEach(() => document.documentElement.removeAttribute("style"));

describe("series by type", () => {
  it.each([
    ["bar", { kind: "bar", yKey: "revenue", fill: "#123456", radius: [4, 4, 0, 0] }],
    ["line", { kind: "line", yKey: "revenue", stroke: "#123456", strokeWidth: 2, dots: false, curve: "monotone" }],
    ["area", { kind: "area", yKey: "revenue", stroke: "#123456", fill: "#12345633", curve: "monotone" }],
    ["scatter", { kind: "scatter", yKey: "revenue", fill: "#123456" }],
    ["waterfall", { kind: "bar", yKey: "revenue", fill: "#123456", radius: [4, 4, 0, 0] }],
  ])("%s draws %o in the first colour", (type, series) => {
    expect(planOf({ type, colors: OWN }).series).toEqual(series);
  });

  it("a pie colours its slices by row, repeating the colours from the first, with no axes", () => {
    const data = ["a", "b", "c", "d", "e"].map((name, i) => ({ name, value: i + 1 }));
    const plan = planOf({ type: "pie", data, colors: ["#111111", "#222222"] });
    expect(plan.series).toEqual({
      kind: "pie",
      yKey: "value",
      nameKey: "name",
      sliceFills: ["#111111", "#222222", "#111111", "#222222", "#111111"],
      outerRadius: "80%",
      labels: true,
    });
    expect(plan.axes).toBeNull();
  });
});

describe("keys, colours, axes and legend", () => {
  it.each([
    ["without keys, the second column over the first", {}, "month", "revenue"],
    ["yKey over xKey when set", { xKey: "cost", yKey: "revenue" }, "cost", "revenue"],
    ["a first row's own keys {name, value}", { data: [{ name: "a", value: 1 }] }, "name", "value"],
  ])("plots %s", (_case, extra, x, y) => {
    const plan = planOf(extra);
    expect([plan.axes?.xKey, plan.series.yKey]).toEqual([x, y]);
  });

  it("takes the theme's colours at drawing time when the chart has none", () => {
    document.documentElement.style.setProperty("--chart-1", "#0a0b0c");
    expect(planOf({}).series).toMatchObject({ fill: "#0a0b0c" });
    expect(planOf({ colors: [] }).series).toMatchObject({ fill: "#0a0b0c" });
  });

  it.each([
    ["axis titles when set", { xLabel: "Month", yLabel: "Revenue ($)" }, { xTitle: "Month", yTitle: "Revenue ($)" }],
    ["none without them", {}, { xTitle: null, yTitle: null }],
    ["none on a scatter chart, even with them", { type: "scatter", xLabel: "Month", yLabel: "Revenue" }, { xTitle: null, yTitle: null, yKey: "revenue" }],
  ])("draws %s", (_case, extra, axes) => {
    expect(planOf(extra).axes).toMatchObject(axes);
  });

  it.each([
    ["bar", true],
    ["pie", true],
    ["scatter", true],
    ["line", false],
  ])("a %s chart has the legend only with showLegend (%s)", (type, showLegend) => {
    expect(planOf({ type, showLegend }).legend).toBe(showLegend);
  });

  it("hands text values of the plotted column on unchanged", () => {
    const data = [{ name: "a", value: "n/a" }, { name: "b", value: 3 }];
    expect(planOf({ data }).rows).toEqual(data);
  });
});
