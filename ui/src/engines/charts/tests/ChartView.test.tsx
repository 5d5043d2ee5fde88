// @vitest-environment jsdom
import { render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { ChartConfig } from "../chartConfig";
import { ChartView } from "../ChartView";
import { stubPlan } from "./chartDrawingStub";

vi.mock("../ChartDrawing", () => import("./chartDrawingStub"));

const MONTHS = [
  { month: "Jan", revenue: 5, cost: 2 },
  { month: "Feb", revenue: 8, cost: 3 },
];
const chart = (extra: Partial<ChartConfig>): ChartConfig => ({ type: "bar", data: MONTHS, ...extra });

afterEach(() => document.documentElement.removeAttribute("style"));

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

describe("the view around the drawing", () => {
  it("shows Loading chart… until the library is there, then the drawing under its title, in the given box", async () => {
    const { container } = render(<ChartView config={chart({ title: "Revenue" })} className="mine" style={{ height: 300 }} />);
    expect(container.textContent).toContain("Loading chart…");
    await waitFor(() => expect(stubPlan(container)).not.toBeNull());
    expect(screen.queryByText("Loading chart…")).toBeNull();
    expect(container.querySelector(".chart-view__title")!.textContent).toBe("Revenue");
    const box = container.firstElementChild as HTMLElement;
    expect(box.className).toBe("chart-view mine");
    expect(box.style.height).toBe("300px");
    expect(stubPlan(container)).toMatchObject({ rows: MONTHS, series: { kind: "bar", yKey: "revenue" }, axes: { xKey: "month" } });
  });

  it("draws again in the theme's colours when the theme changes", async () => {
    document.documentElement.style.setProperty("--chart-1", "#0a0b0c");
    const { container } = render(<ChartView config={chart({})} />);
    await waitFor(() => expect(stubPlan(container)?.series.fill).toBe("#0a0b0c"));
    document.documentElement.style.setProperty("--chart-1", "#0d0e0f");
    document.documentElement.setAttribute("data-theme", "dark");
    await waitFor(() => expect(stubPlan(container)?.series.fill).toBe("#0d0e0f"));
    document.documentElement.removeAttribute("data-theme");
  });

  it("shows a title as text, never as markup", async () => {
    const evil = '<img src=x onerror="window.__hit=1">';
    const { container } = render(<ChartView config={chart({ title: evil })} />);
    await waitFor(() => expect(stubPlan(container)).not.toBeNull());
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector(".chart-view__title")!.textContent).toBe(evil);
  });
});
