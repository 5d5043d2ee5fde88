// @vitest-environment jsdom
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { testBridge } from "../../test/fakeBridge";
import { renderTablesPage, sizeGridView } from "../testPage";

const raws = (cells: Record<string, string>) => Object.fromEntries(Object.entries(cells).map(([k, raw]) => [k, { raw }]));
const stored = (id: string, title: string, cells: Record<string, string>, extra: Record<string, unknown> = {}) => ({
  id,
  title,
  data: { title, sheets: [{ id: `${id}-s`, name: "Sheet 1", cells: raws(cells) }], ...extra },
  updated_at: "2026-01-05T10:00:00Z",
});

const PEOPLE = { A1: "Name", B1: "Score", C1: "Notes", A2: "Ada", B2: "91", C2: "sharp", A3: "Bo", B3: "78", A4: "Cy", B4: "=B2-6", C4: "late" };

const chart = () => screen.getByRole("region", { name: "Chart" });
const seriesBoxes = () =>
  within(chart())
    .getAllByRole("checkbox")
    .map((box) => `${box.parentElement!.textContent}${(box as HTMLInputElement).checked ? " ✓" : ""}`);
const pressed = (name: string) => screen.getByRole("button", { name }).getAttribute("aria-pressed");
const lastUpdate = () => testBridge().callsOf("update_spreadsheet_cmd").at(-1)!;

async function openStudio(id: string) {
  renderTablesPage(`/tables?sheet=${id}`);
  await screen.findByLabelText("Title");
  await waitFor(() => expect(document.querySelector('[data-cell="A1"]')).not.toBeNull());
}

async function typeCell(key: string, text: string) {
  await waitFor(() => expect(document.querySelector(`[data-cell="${key}"]`)).not.toBeNull());
  fireEvent.click(document.querySelector(`[data-cell="${key}"]`)!);
  const editor = await screen.findByLabelText("Cell editor");
  fireEvent.change(editor, { target: { value: text } });
  fireEvent.keyDown(editor, { key: "Enter" });
}

// The Export menu's items, read with the menu opened from the keyboard and closed again.
function exportItems(): string[] {
  fireEvent.keyDown(screen.getByRole("button", { name: "Export" }), { key: "Enter" });
  const items = screen.getAllByRole("menuitem").map((item) => item.textContent ?? "");
  fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
  return items;
}

describe("the studio's chart", () => {
  let restore: (() => void)[] = [];
  afterEach(() => restore.forEach((f) => f()));
  beforeEach(() => {
    restore = sizeGridView();
    testBridge().reset();
    testBridge().on("get_projects", () => []);
    testBridge().on("update_spreadsheet_cmd", () => ({}));
    testBridge().on("get_spreadsheets", () => [
      stored("a", "People", PEOPLE),
      stored("h", "Headers", { A1: "Name", B1: "Score" }),
      stored("l", "Linked", PEOPLE, { linkedDocId: "d0", linkedDocTitle: "Old report" }),
    ]);
    testBridge().on("get_documents", () => [
      { id: "d1", title: "Field report" },
      { id: "d2", title: "Budget memo" },
      { id: "d3", title: "  " },
    ]);
  });

  it("opens hidden; the three layouts show the grid, the grid and the chart, or the chart alone", async () => {
    await openStudio("a");
    expect(pressed("Sheet only")).toBe("true");
    expect(screen.queryByRole("region", { name: "Chart" })).toBeNull();
    expect(exportItems()).toEqual(["Export as CSV", "Export as Excel (.xlsx)"]);

    fireEvent.click(screen.getByRole("button", { name: "Sheet + Chart" }));
    expect(pressed("Sheet + Chart")).toBe("true");
    expect(chart()).toBeTruthy();
    await waitFor(() => expect(document.querySelector('[data-cell="A1"]')).not.toBeNull());
    expect(document.querySelector(".tables-formula")).not.toBeNull();
    expect(exportItems()).toEqual(["Export as CSV", "Export Chart as PNG", "Export as Excel (.xlsx)"]);

    fireEvent.click(screen.getByRole("button", { name: "Chart only" }));
    expect(chart().className).toContain("tables-chart--full");
    expect(document.querySelector('[data-cell="A1"]')).toBeNull();
    expect(document.querySelector(".tables-formula")).toBeNull();
    expect(document.querySelector(".tables-format")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Close chart" }));
    expect(pressed("Sheet only")).toBe("true");
    expect(screen.queryByRole("region", { name: "Chart" })).toBeNull();
    expect(document.querySelector(".tables-formula")).not.toBeNull();
    // Layouts are a view, not a change of the workbook.
    expect(testBridge().callsOf("update_spreadsheet_cmd")).toEqual([]);
  });

  it("a workbook closed in the chart-only layout, or in the split one, opens again with the sheet alone", async () => {
    await openStudio("a");
    for (const layout of ["Chart only", "Sheet + Chart"]) {
      fireEvent.click(screen.getByRole("button", { name: layout }));
      fireEvent.click(screen.getByRole("button", { name: "Back to tables" }));
      fireEvent.click(await screen.findByRole("button", { name: "Open People" }));
      await screen.findByLabelText("Title");
      expect(pressed("Sheet only")).toBe("true");
      expect(screen.queryByRole("region", { name: "Chart" })).toBeNull();
    }
  });

  it("charts the numeric column only, and a number typed into the notes adds them after that edit", async () => {
    await openStudio("a");
    fireEvent.click(screen.getByRole("button", { name: "Sheet + Chart" }));
    expect(within(chart()).getByRole("combobox", { name: "X-Axis (Labels)" })).toHaveProperty("value", "Name");
    expect(seriesBoxes()).toEqual(["Score ✓", "Notes"]);
    await typeCell("C3", "12");
    await waitFor(() => expect(seriesBoxes()).toEqual(["Score ✓", "Notes ✓"]));
  });

  it("choosing Score for the labels takes it out of the series boxes; every edit chooses the axes again", async () => {
    await openStudio("a");
    fireEvent.click(screen.getByRole("button", { name: "Sheet + Chart" }));
    fireEvent.change(within(chart()).getByRole("combobox", { name: "X-Axis (Labels)" }), { target: { value: "Score" } });
    expect(seriesBoxes()).toEqual(["Name", "Notes"]);
    expect(within(chart()).getByText("No numeric columns to chart. Add numbers to a column (years, counts, amounts) and it will appear here.")).toBeTruthy();
    fireEvent.click(within(chart()).getByRole("checkbox", { name: "Notes" }));
    expect(seriesBoxes()).toEqual(["Name", "Notes ✓"]);
    await typeCell("A5", "Di");
    await waitFor(() => expect(seriesBoxes()).toEqual(["Score ✓", "Notes"]));
  });

  it("a sheet with its header row only asks for data", async () => {
    await openStudio("h");
    fireEvent.click(screen.getByRole("button", { name: "Chart only" }));
    expect(within(chart()).getByText("Enter data in the spreadsheet to generate a chart")).toBeTruthy();
  });

  it("marks the chosen palette and keeps the choice for the next workbook", async () => {
    await openStudio("a");
    fireEvent.click(screen.getByRole("button", { name: "Sheet + Chart" }));
    const marked = () => ["theme", "gold", "warm", "cool", "pastel", "vibrant"].filter((p) => pressed(p) === "true");
    // Without the theme's stylesheet its first colour is gold's first, so both are marked.
    expect(marked()).toEqual(["theme", "gold"]);
    fireEvent.click(screen.getByRole("button", { name: "cool" }));
    expect(marked()).toEqual(["cool"]);
    fireEvent.click(screen.getByRole("button", { name: "Pie" }));
    expect(pressed("Pie")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Back to tables" }));
    fireEvent.click(await screen.findByRole("button", { name: "Open Linked" }));
    fireEvent.click(await screen.findByRole("button", { name: "Sheet + Chart" }));
    expect(marked()).toEqual(["cool"]);
    expect(pressed("Pie")).toBe("true");
  });

  it("linking a document is one change, saved and undone in one step", async () => {
    await openStudio("a");
    fireEvent.click(screen.getByRole("button", { name: "Sheet + Chart" }));
    fireEvent.click(screen.getByRole("button", { name: "Link to Document" }));
    const picker = await screen.findByRole("dialog", { name: "Connect to Document" });
    expect(testBridge().callsOf("get_documents")).toEqual([{}]);
    fireEvent.click(within(picker).getByRole("button", { name: "Field report" }));
    expect(screen.queryByRole("dialog", { name: "Connect to Document" })).toBeNull();
    expect(within(chart()).getByText("Field report")).toBeTruthy();
    await waitFor(() => expect(lastUpdate()).toMatchObject({ linkedDocId: "d1", linkedDocTitle: "Field report" }));

    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(within(chart()).getByRole("button", { name: "Link to Document" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Undo" })).toHaveProperty("disabled", true);
    await waitFor(() => expect(lastUpdate()).toMatchObject({ linkedDocId: null, linkedDocTitle: null }));
  });

  it("unlinking writes both keys as null in one change, undone in one step", async () => {
    await openStudio("l");
    fireEvent.click(screen.getByRole("button", { name: "Sheet + Chart" }));
    expect(within(chart()).getByText("Old report")).toBeTruthy();
    fireEvent.click(within(chart()).getByRole("button", { name: "Unlink" }));
    expect(within(chart()).getByRole("button", { name: "Link to Document" })).toBeTruthy();
    await waitFor(() => expect(lastUpdate()).toMatchObject({ linkedDocId: null, linkedDocTitle: null }));
    expect(lastUpdate().data).toMatchObject({ linkedDocId: null, linkedDocTitle: null });

    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(within(chart()).getByText("Old report")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Undo" })).toHaveProperty("disabled", true);
  });

  it("a document without a title is offered as Untitled and shown as Linked Document once linked", async () => {
    await openStudio("a");
    fireEvent.click(screen.getByRole("button", { name: "Sheet + Chart" }));
    fireEvent.click(screen.getByRole("button", { name: "Link to Document" }));
    const picker = await screen.findByRole("dialog", { name: "Connect to Document" });
    expect(within(picker).getAllByRole("button").map((b) => b.textContent)).toEqual(["", "Field report", "Budget memo", "Untitled"]);
    fireEvent.click(within(picker).getByRole("button", { name: "Untitled" }));
    expect(within(chart()).getByText("Linked Document")).toBeTruthy();
    await waitFor(() => expect(lastUpdate()).toMatchObject({ linkedDocId: "d3" }));
  });

  it("a document list that cannot be had gives an empty picker", async () => {
    testBridge().on("get_documents", () => {
      throw "store is busy";
    });
    await openStudio("a");
    fireEvent.click(screen.getByRole("button", { name: "Chart only" }));
    fireEvent.click(screen.getByRole("button", { name: "Link to Document" }));
    const picker = await screen.findByRole("dialog", { name: "Connect to Document" });
    expect(within(picker).getByText("Nothing found yet")).toBeTruthy();
  });
});
