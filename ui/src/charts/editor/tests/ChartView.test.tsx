// @vitest-environment jsdom
import { render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { ChartConfig } from "../chartConfig";
import { ChartView } from "../ChartView";
import { sizeCharts } from "./chartSize";

const MONTHS = [
  { month: "Jan", revenue: 5, cost: 2 },
  { month: "Feb", revenue: 8, cost: 3 },
  { month: "Mar", revenue: 6, cost: 4 },
];
const chart = (extra: Partial<ChartConfig>): ChartConfig => ({ type: "bar", data: MONTHS, ...extra });

let restore: () => void;
beforeEach(() => {
  restore = sizeCharts();
});
afterEach(() => {
  restore();
  document.documentElement.removeAttribute("style");
});

async function drawn(config: ChartConfig): Promise<HTMLElement> {
  const { container } = render(<ChartView config={config} />);
  await waitFor(() => expect(container.querySelector("svg.recharts-surface")).not.toBeNull());
  return container;
}

const all = (root: ParentNode, selector: string) => [...root.querySelectorAll(selector)];
// Tick labels and axis titles are drawn in a later pass than the chart itself.
async function tickTexts(root: ParentNode, axis: "x" | "y"): Promise<(string | null)[]> {
  const selector = `.recharts-${axis}Axis-tick-labels .recharts-cartesian-axis-tick-value`;
  await waitFor(() => expect(root.querySelector(selector)).not.toBeNull());
  return all(root, selector).map((t) => t.textContent);
}

describe("the empty chart", () => {
  it.each([
    ["the title", { title: "Sales" }, "Sales"],
    ["Empty chart without a title", {}, "Empty chart"],
    ["Empty chart for an empty title", { title: "" }, "Empty chart"],
  ])("shows %s in place of a chart, without loading the library", (_, extra, shown) => {
    const { container } = render(<ChartView config={chart({ data: [], ...extra })} />);
    expect(container.textContent).toBe(shown);
    expect(container.querySelector(".chart-view__empty")).not.toBeNull();
    expect(screen.queryByText("Loading chart…")).toBeNull();
  });

  it("treats a missing data list as empty", () => {
    const { container } = render(<ChartView config={{ type: "line" } as ChartConfig} />);
    expect(container.textContent).toBe("Empty chart");
  });
});

describe("drawing", () => {
  it("shows Loading chart… until the library is there, then the chart under its title", async () => {
    const { container } = render(<ChartView config={chart({ title: "Revenue" })} className="mine" style={{ height: 300 }} />);
    expect(container.textContent).toContain("Loading chart…");
    await waitFor(() => expect(container.querySelector("svg.recharts-surface")).not.toBeNull());
    expect(screen.queryByText("Loading chart…")).toBeNull();
    expect(container.querySelector(".chart-view__title")!.textContent).toBe("Revenue");
    const box = container.firstElementChild as HTMLElement;
    expect(box.className).toBe("chart-view mine");
    expect(box.style.height).toBe("300px");
  });

  it("without keys plots the second column over the first", async () => {
    const root = await drawn(chart({}));
    expect(await tickTexts(root, "x")).toEqual(["Jan", "Feb", "Mar"]);
    expect(all(root, ".recharts-bar-rectangle")).toHaveLength(3);
    // The y axis reaches revenue's 8, not cost's 4: only the plotted key is drawn.
    expect(Math.max(...(await tickTexts(root, "y")).map(Number))).toBeGreaterThanOrEqual(8);
  });

  it("plots yKey over xKey when set", async () => {
    const root = await drawn(chart({ xKey: "cost", yKey: "revenue", type: "line" }));
    expect(await tickTexts(root, "x")).toEqual(["2", "3", "4"]);
  });

  it.each([
    ["bar", ".recharts-bar"],
    ["line", ".recharts-line"],
    ["area", ".recharts-area"],
    ["pie", ".recharts-pie"],
    ["scatter", ".recharts-scatter"],
    ["waterfall", ".recharts-bar"],
  ])("type %s draws %s", async (type, series) => {
    const root = await drawn(chart({ type }));
    expect(root.querySelector(series)).not.toBeNull();
  });

  it.each([
    ["line", ".recharts-line-curve", "stroke"],
    ["area", ".recharts-area-curve", "stroke"],
    ["area", ".recharts-area-area", "fill"],
    ["scatter", ".recharts-scatter-symbol path", "fill"],
  ])("%s draws %s in the first colour", async (type, element, attr) => {
    const root = await drawn(chart({ type, colors: ["#123456", "#abcdef"] }));
    await waitFor(() => expect(root.querySelector(element)).not.toBeNull());
    const expected = element === ".recharts-area-area" ? "#12345633" : "#123456";
    expect(root.querySelector(element)!.getAttribute(attr)).toBe(expected);
  });

  it("draws a line without dots, 2 px wide", async () => {
    const root = await drawn(chart({ type: "line" }));
    await waitFor(() => expect(root.querySelector(".recharts-line-curve")).not.toBeNull());
    expect(root.querySelector(".recharts-line-curve")!.getAttribute("stroke-width")).toBe("2");
    expect(root.querySelector(".recharts-line-dots")).toBeNull();
  });

  it("draws bars in the first colour, the theme's at drawing time when the chart has none", async () => {
    document.documentElement.style.setProperty("--chart-1", "#0a0b0c");
    const root = await drawn(chart({}));
    await waitFor(() => expect(root.querySelector(".recharts-bar-rectangle path")).not.toBeNull());
    expect(all(root, ".recharts-bar-rectangle path").map((p) => p.getAttribute("fill"))).toEqual(["#0a0b0c", "#0a0b0c", "#0a0b0c"]);
  });

  it("colours pie slices by row, repeating the colours from the first", async () => {
    const data = ["a", "b", "c", "d", "e"].map((name, i) => ({ name, value: i + 1 }));
    const root = await drawn(chart({ type: "pie", data, colors: ["#111111", "#222222"] }));
    await waitFor(() => expect(all(root, ".recharts-pie-sector path")).toHaveLength(5));
    expect(all(root, ".recharts-pie-sector path").map((p) => p.getAttribute("fill"))).toEqual(["#111111", "#222222", "#111111", "#222222", "#111111"]);
    expect(root.querySelector(".recharts-cartesian-axis")).toBeNull();
    await waitFor(() => expect(all(root, ".recharts-pie-label-text").map((t) => t.textContent)).toEqual(["1", "2", "3", "4", "5"]));
  });

  it.each([
    ["bar", true],
    ["pie", true],
    ["scatter", true],
    ["line", false],
  ])("a %s chart shows the legend only with showLegend (%s)", async (type, showLegend) => {
    const root = await drawn(chart({ type, showLegend }));
    expect(root.querySelector(".recharts-legend-wrapper") !== null).toBe(showLegend);
  });

  it("titles the axes when xLabel and yLabel are set", async () => {
    const root = await drawn(chart({ xLabel: "Month", yLabel: "Revenue ($)" }));
    await waitFor(() => expect(all(root, ".recharts-label")).toHaveLength(2));
    const [x, y] = all(root, ".recharts-label");
    expect([x.textContent, y.textContent]).toEqual(["Month", "Revenue ($)"]);
    expect(y.getAttribute("transform") ?? "").toMatch(/rotate\(-90/);
  });

  it.each([
    ["a chart without axis titles", chart({})],
    ["a scatter chart, even with them", chart({ type: "scatter", xLabel: "Month", yLabel: "Revenue" })],
  ])("draws no axis title on %s", async (_, config) => {
    const root = await drawn(config);
    await tickTexts(root, "x");
    expect(root.querySelector(".recharts-label")).toBeNull();
  });

  it("draws titles, names and cells as text, never as markup", async () => {
    const evil = '<img src=x onerror="window.__hit=1">';
    const root = await drawn(chart({ title: evil, data: [{ name: evil, value: 1 }] }));
    expect(root.querySelector("img")).toBeNull();
    expect(root.querySelector(".chart-view__title")!.textContent).toBe(evil);
    expect(await tickTexts(root, "x")).toEqual([evil]);
  });

  it("hands text values of the plotted column to the chart without failing", async () => {
    const root = await drawn(chart({ data: [{ name: "a", value: "n/a" }, { name: "b", value: 3 }] }));
    expect(await tickTexts(root, "x")).toEqual(["a", "b"]);
  });
});
