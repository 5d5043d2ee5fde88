// @vitest-environment jsdom
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import type { ChartConfig } from "../../charts";
import { chartPlanOf } from "../../charts/chartPlan";
import { chartDrawingOf } from "../../charts/drawing";
import { stubPlan } from "../../charts/tests/chartDrawingStub";
import { blockChartOf, CHART_BLOCK_COLORS } from "../blocks/chart/chartDrawing";
import { createChartNode } from "../blocks/chart/chartNode";
import { mountDoc, storedBlock, storedFormOf, storedParagraph, type StoredChild } from "./fixtures/blockDoc";

const chartOf = (children: StoredChild[]) => children.find((c) => c.type === "chart-block")?.payload;
const body = () => document.querySelector(".chart-block-body") as HTMLElement;
const drawer = () => document.body.querySelector(".docs-edit-drawer") as HTMLElement | null;
const PLACED = { layout: "wrap-left", width: 360, freePosition: null, border: { width: 1, style: "solid", color: "#9CA3AF" }, zIndex: 7 };

// The charting library draws in a browser journey; here a stub shows what it is handed.
vi.mock("../../charts/ChartDrawing", () => import("../../charts/tests/chartDrawingStub"));
const blockPlan = (config: ChartConfig) => chartPlanOf(chartDrawingOf(blockChartOf(config)));
const drawnKind = () => body().querySelector(".chart-drawing-stub")?.getAttribute("data-kind") ?? null;

describe("creating a chart block", () => {
  it.each([
    ["without a payload, the default chart", null, { config: { type: "bar", data: [], xKey: "name", yKey: "value", title: "Chart" } }],
    ["with a generated configuration, that configuration", { config: { type: "line", title: "Gen", data: [{ a: 1 }] } }, { config: { type: "line", title: "Gen", data: [{ a: 1 }] } }],
  ])("%s", (_case, payload, stored) => {
    expect(storedFormOf(() => createChartNode(payload))).toEqual({ type: "chart-block", version: 1, payload: stored });
  });
});

describe("drawing a chart block", () => {
  it.each([
    ["no config", {}],
    ["a config without data", { config: { type: "bar", title: "Sales" } }],
    ["a config with empty data", { config: { type: "line", title: "Sales", data: [] } }],
  ])("shows the empty text for %s, without loading the library", (_case, payload) => {
    mountDoc(storedBlock("chart-block", payload));
    expect(within(body()).getByText("Empty chart — click Edit to add data")).toBeTruthy();
    expect(screen.queryByText("Loading chart…")).toBeNull();
    expect(screen.getByRole("button", { name: "Edit" })).toBeTruthy();
  });

  it.each([
    ["a title", { title: "Quarterly" }, "Quarterly"],
    ["no title", {}, "Chart"],
    ["an empty title", { title: "" }, "Chart"],
  ])("heads the block with %s", (_case, extra, shown) => {
    mountDoc(storedBlock("chart-block", { config: { type: "bar", data: [], ...extra } }));
    expect(document.querySelector(".chart-block-title")?.textContent).toBe(shown);
  });

  it.each([
    ["records {name, value} without keys", [{ name: "Jan", value: 3 }, { name: "Feb", value: 5 }], "name", "value"],
    ["records {month, sales}", [{ month: "Mar", sales: 3 }, { month: "Apr", sales: 9 }], "month", "sales"],
  ])("draws %s with their own first key as categories and second as values, in the block's first colour", (_case, data, x, y) => {
    const plan = blockPlan({ type: "bar", data });
    expect(plan.axes?.xKey).toBe(x);
    expect(plan.series).toMatchObject({ kind: "bar", yKey: y, fill: CHART_BLOCK_COLORS[0] });
    expect(plan.rows).toEqual(data);
  });

  it("colours seven pie slices with the block's six colours, slice seven as slice one", () => {
    const data = ["a", "b", "c", "d", "e", "f", "g"].map((name, i) => ({ name, value: i + 1 }));
    expect(blockPlan({ type: "pie", data }).series).toMatchObject({ sliceFills: [...CHART_BLOCK_COLORS, CHART_BLOCK_COLORS[0]] });
  });

  it("draws with the chart's own colours when it has some", () => {
    expect(blockPlan({ type: "bar", data: [{ name: "a", value: 1 }], colors: ["#123456"] }).series).toMatchObject({ fill: "#123456" });
  });

  it("hands the chart view its configuration without the title, which the block's header shows", async () => {
    mountDoc(storedBlock("chart-block", { config: { type: "line", title: "Quarterly", data: [{ name: "a", value: 1 }] } }));
    await waitFor(() => expect(stubPlan(body())).not.toBeNull());
    expect(stubPlan(body()).series).toMatchObject({ kind: "line", stroke: CHART_BLOCK_COLORS[0] });
    expect(body().querySelector(".chart-view__title")).toBeNull();
  });
});

describe("editing a chart block in its drawer", () => {
  it("opens the panel in a drawer on the page body, marks the block as editing and closes with Close", () => {
    mountDoc(storedBlock("chart-block", { config: { type: "bar", title: "Sales", data: [{ name: "A", value: 1 }] } }));
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    const open = drawer();
    expect(open?.parentElement).toBe(document.body);
    expect(open?.closest(".lumrae-editor-content")).toBeNull();
    expect(within(open!).getByRole("heading", { name: "Edit Chart" })).toBeTruthy();
    expect(document.querySelector(".chart-block-container")?.classList.contains("editing")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(drawer()).toBeNull();
    expect(document.querySelector(".chart-block-container")?.classList.contains("editing")).toBe(false);
  });

  it("lets the frame's toolbar go when the pointer leaves the block for the drawer", () => {
    mountDoc(storedBlock("chart-block", { config: { type: "bar", data: [] } }));
    const frame = document.querySelector(".block-frame") as HTMLElement;
    fireEvent.mouseEnter(frame);
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    expect(screen.getByRole("toolbar", { name: "Block" })).toBeTruthy();
    fireEvent.mouseOut(frame, { relatedTarget: drawer() });
    expect(screen.queryByRole("toolbar", { name: "Block" })).toBeNull();
  });

  it("stores a new type at once, with the rest of the payload kept, and redraws", async () => {
    const config = { type: "bar", title: "Sales", data: [{ name: "A", value: 1 }, { name: "B", value: 2 }], xKey: "name", yKey: "value" };
    const { last, states } = mountDoc(storedParagraph("Intro"), storedBlock("chart-block", { config, ...PLACED }));
    await waitFor(() => expect(drawnKind()).toBe("bar"));
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    const before = states.length;
    fireEvent.click(within(drawer()!).getByRole("button", { name: /Line/ }));
    await waitFor(() => expect(chartOf(last())).toEqual({ config: { ...config, type: "line" }, ...PLACED }));
    // One change, one stored state.
    expect(states.length).toBe(before + 1);
    await waitFor(() => expect(drawnKind()).toBe("line"));
    expect(last()[0].type).toBe("paragraph");
  });

  it("keeps what was written when the panel's Done closes the drawer", async () => {
    const { last } = mountDoc(storedBlock("chart-block", { config: { type: "bar", title: "Sales", data: [{ name: "A", value: 1 }] } }));
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    const title = within(drawer()!).getByLabelText("Title") as HTMLInputElement;
    fireEvent.change(title, { target: { value: "Revenue" } });
    await waitFor(() => expect((chartOf(last())?.config as Record<string, unknown>).title).toBe("Revenue"));
    expect(document.querySelector(".chart-block-title")?.textContent).toBe("Revenue");
    fireEvent.click(within(drawer()!).getByRole("button", { name: "Done" }));
    await waitFor(() => expect(drawer()).toBeNull());
    expect((chartOf(last())?.config as Record<string, unknown>).title).toBe("Revenue");
  });
});

describe("placing a chart block", () => {
  it("writes a layout change as the placement fields, the configuration kept", async () => {
    const config = { type: "bar", data: [] };
    const { last } = mountDoc(storedBlock("chart-block", { config }));
    fireEvent.mouseEnter(document.querySelector(".block-frame")!);
    fireEvent.click(screen.getByRole("button", { name: "Full" }));
    await waitFor(() => expect(chartOf(last())).toEqual({ config, layout: "full-width", width: null, freePosition: null, border: null, zIndex: 5 }));
  });
});
