// @vitest-environment jsdom
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { ChartConfig } from "../chartConfig";
import { ChartEditorPanel } from "../ChartEditorPanel";

const SALES: ChartConfig = { type: "bar", title: "Sales", data: [{ name: "A", value: 1 }], xKey: "name", yKey: "value" };
const WARM = ["#f59e0b", "#f97316", "#ef4444", "#ec4899", "#a855f7"];

// The panel as its users hold it: the definition kept outside, every new value handed back.
function open(initial: ChartConfig = SALES) {
  const changes: ChartConfig[] = [];
  const onClose = vi.fn();
  function Holder() {
    const [config, setConfig] = useState(initial);
    return (
      <ChartEditorPanel
        config={config}
        onChange={(next) => {
          changes.push(next);
          setConfig(next);
        }}
        onClose={onClose}
      />
    );
  }
  const view = render(<Holder />);
  return { changes, onClose, last: () => changes.at(-1)!, ...view };
}

const rows = () => [...document.querySelectorAll(".chart-data-row")].map((r) => within(r as HTMLElement).getAllByRole("textbox").map((i) => (i as HTMLInputElement).value));
const headers = () => [...document.querySelectorAll<HTMLInputElement>(".chart-data-header")].map((h) => h.value);
const pasteInto = (field: HTMLElement, text: string) => fireEvent.paste(field, { clipboardData: { getData: () => text } });

afterEach(() => vi.useRealTimers());

describe("the panel", () => {
  it("shows the sections with the definition's values", () => {
    open({ ...SALES, xLabel: "Month", showLegend: true, colors: WARM });
    expect(screen.getByText("Edit Chart")).toBeTruthy();
    expect([...document.querySelectorAll(".chart-editor-label")].map((l) => l.textContent)).toEqual(["Type", "Title", "Data", "Palette", "Axes"]);
    expect(screen.getAllByRole("button", { pressed: true }).map((b) => b.getAttribute("title"))).toEqual(["Bar", "warm"]);
    expect([...document.querySelectorAll(".chart-type-btn")].map((b) => b.getAttribute("title"))).toEqual(["Bar", "Line", "Pie", "Area", "Scatter"]);
    expect((screen.getByPlaceholderText("Chart title...") as HTMLInputElement).value).toBe("Sales");
    expect((screen.getByPlaceholderText("X-axis label") as HTMLInputElement).value).toBe("Month");
    expect(screen.getByRole("switch", { name: "Show legend" }).className).toBe("chart-toggle on");
    expect(headers()).toEqual(["name", "value"]);
    expect(rows()).toEqual([["A", "1"]]);
    expect(document.querySelectorAll(".chart-palette-btn")[0].querySelectorAll(".chart-palette-swatch")).toHaveLength(4);
  });

  it("an empty table shows its x and plotted keys as columns and no rows", () => {
    open({ type: "line", data: [] });
    expect(headers()).toEqual(["name", "value"]);
    expect(rows()).toEqual([]);
  });

  it.each([
    ["choosing a type", () => fireEvent.click(screen.getByRole("button", { name: "Pie" })), { type: "pie" }],
    ["typing a title", () => fireEvent.change(screen.getByPlaceholderText("Chart title..."), { target: { value: "Q1" } }), { title: "Q1" }],
    ["typing the x-axis title", () => fireEvent.change(screen.getByPlaceholderText("X-axis label"), { target: { value: "Month" } }), { xLabel: "Month" }],
    ["typing the y-axis title", () => fireEvent.change(screen.getByPlaceholderText("Y-axis label"), { target: { value: "$" } }), { yLabel: "$" }],
    ["switching the legend on", () => fireEvent.click(screen.getByRole("switch", { name: "Show legend" })), { showLegend: true }],
    ["choosing warm", () => fireEvent.click(screen.getByRole("button", { name: "warm" })), { colors: WARM }],
    ["+ Row", () => fireEvent.click(screen.getByRole("button", { name: "+ Row" })), { data: [{ name: "A", value: 1 }, { name: "", value: "" }] }],
    ["+ Column", () => fireEvent.click(screen.getByRole("button", { name: "+ Column" })), { data: [{ name: "A", value: 1, series2: "" }] }],
    ["deleting the row", () => fireEvent.click(screen.getByTitle("Delete row")), { data: [] }],
  ])("%s reports the whole new value", (_, act, patch) => {
    const { changes } = open();
    act();
    expect(changes).toEqual([{ ...SALES, ...patch }]);
  });

  it("marks the chosen palette, the theme without colours, and none for unknown colours", () => {
    open({ ...SALES, colors: ["#010203"] });
    expect(document.querySelector(".chart-palette-btn.active")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "warm" }));
    expect(document.querySelector(".chart-palette-btn.active")!.getAttribute("title")).toBe("warm");
    fireEvent.click(screen.getByRole("button", { name: "theme" }));
    expect(screen.getByRole("button", { name: "theme" }).getAttribute("aria-pressed")).toBe("true");
  });
});

describe("cells", () => {
  it.each([
    ["12", 12],
    ["12a", "12a"],
    ["", ""],
  ])("typing %j stores %j", (typed, stored) => {
    const { last } = open();
    fireEvent.change(screen.getByLabelText("value, row 1"), { target: { value: typed } });
    expect(last().data).toEqual([{ name: "A", value: stored }]);
  });

  it("keeps the text as typed while the field has focus, and right-aligns numbers", () => {
    const { last } = open();
    const cell = screen.getByLabelText("value, row 1") as HTMLInputElement;
    fireEvent.focus(cell);
    fireEvent.change(cell, { target: { value: "1.50" } });
    expect(last().data[0].value).toBe(1.5);
    expect(cell.value).toBe("1.50");
    expect(cell.classList.contains("cell-number")).toBe(true);
    fireEvent.blur(cell);
    expect(cell.value).toBe("1.5");
    fireEvent.change(cell, { target: { value: "n/a" } });
    expect(cell.classList.contains("cell-number")).toBe(false);
  });

  it("a one-line paste is left to the field; a multi-line paste fills the table", () => {
    const { changes } = open();
    const first = screen.getByLabelText("name, row 1");
    expect(pasteInto(first, "just text")).toBe(true);
    expect(changes).toEqual([]);

    expect(pasteInto(first, "Q1\t10\t4\nQ2\t20\t5\nQ3\t30\t6")).toBe(false);
    expect(headers()).toEqual(["name", "value", "series2"]);
    expect(rows()).toEqual([
      ["Q1", "10", "4"],
      ["Q2", "20", "5"],
      ["Q3", "30", "6"],
    ]);
    expect(changes).toHaveLength(1);
  });
});

describe("column names", () => {
  it("renames when the field is left: Enter leaves it, and rows and yKey follow", () => {
    const { changes, last } = open();
    const header = screen.getByLabelText("Column 2 name") as HTMLInputElement;
    fireEvent.focus(header);
    fireEvent.change(header, { target: { value: " sales" } });
    expect(changes).toEqual([]);
    header.focus();
    fireEvent.keyDown(header, { key: "Enter" });
    expect(last()).toEqual({ ...SALES, data: [{ name: "A", sales: 1 }], yKey: "sales" });
    expect(headers()).toEqual(["name", "sales"]);
  });

  it.each([["   "], ["value"], ["name"]])("leaving the field with %j changes nothing", (name) => {
    const { changes } = open();
    const header = screen.getByLabelText("Column 2 name");
    fireEvent.focus(header);
    fireEvent.change(header, { target: { value: name } });
    fireEvent.blur(header);
    expect(changes).toEqual([]);
    expect(headers()).toEqual(["name", "value"]);
  });
});

describe("closing", () => {
  it("Done slides the panel out and calls onClose 200 ms after the click, once", () => {
    vi.useFakeTimers();
    const { onClose } = open();
    const done = screen.getByRole("button", { name: "Done" });
    fireEvent.click(done);
    fireEvent.click(done);
    expect(document.querySelector(".chart-editor-panel")!.classList.contains("closing")).toBe(true);
    act(() => vi.advanceTimersByTime(199));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("an unmounted panel does not call onClose later", () => {
    vi.useFakeTimers();
    const { onClose, unmount } = open();
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    unmount();
    act(() => vi.advanceTimersByTime(500));
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("a huge table", () => {
  it("shows the first rows only and keeps the rest in the data", () => {
    const data = Array.from({ length: 600 }, (_, i) => ({ name: `r${i}`, value: i }));
    const { last } = open({ type: "bar", data });
    expect(document.querySelectorAll(".chart-data-row")).toHaveLength(500);
    expect(screen.getByText("Showing the first 500 of 600 rows.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "+ Row" }));
    expect(last().data).toHaveLength(601);
  });
});
