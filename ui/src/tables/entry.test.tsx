// @vitest-environment jsdom
// What the user types lands in the cell they meant: the cell editor's and
// the formula bar's keys, and the rules dialog's refusals.
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { renderTablesPage, sizeGridView } from "./testPage";

type Stored = { sheets: { name: string; cells: Record<string, { raw: string }> }[] };

let restore: (() => void)[] = [];
beforeEach(() => {
  testBridge().reset();
  testBridge().on("get_projects", () => []);
  testBridge().on("update_spreadsheet_cmd", () => ({}));
  testBridge().on("get_spreadsheets", () => [
    { id: "w", title: "Entry", data: { title: "Entry", sheets: [{ id: "s", name: "Sheet 1", cells: { C3: { raw: "kept" } } }] } },
  ]);
  restore = sizeGridView();
});
afterEach(() => restore.forEach((r) => r()));

const grid = () => screen.getByRole("grid", { name: "Sheet" });
const cellEl = (key: string) => document.querySelector(`[data-cell="${key}"]`) as HTMLElement;
const shown = (key: string) => cellEl(key)?.querySelector(".tg-cell__text")?.textContent;
const statusKey = () => document.querySelector(".tables-status__key")?.textContent;

async function openWorkbook() {
  renderTablesPage("/tables?sheet=w");
  await waitFor(() => expect(cellEl("A1")).not.toBeNull());
}

/** Waits until the newest stored copy of the sheet holds these texts. */
async function stored(expected: Record<string, string>) {
  await waitFor(() => {
    const updates = testBridge().callsOf("update_spreadsheet_cmd");
    const cells = (updates[updates.length - 1]?.data as Stored | undefined)?.sheets[0].cells ?? {};
    expect(Object.fromEntries(Object.keys(expected).map((k) => [k, cells[k]?.raw]))).toEqual(expected);
  });
}

/** A key on the grid opens the selected cell's editor with that character; the rest is typed into it. */
function typeIntoSelected(text: string, commitKey: { key: string; shiftKey?: boolean }) {
  fireEvent.keyDown(grid(), { key: text[0] });
  const editor = screen.getByLabelText("Cell editor") as HTMLInputElement;
  expect(document.activeElement).toBe(editor);
  fireEvent.change(editor, { target: { value: text } });
  fireEvent.keyDown(editor, commitKey);
}

describe("the cell editor's keys", () => {
  it.each<[string, { key: string; shiftKey?: boolean }, string[]]>([
    ["Enter walks down a column", { key: "Enter" }, ["A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"]],
    ["Tab walks along a row", { key: "Tab" }, ["A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1", "J1"]],
  ])("%s: ten values typed, ten kept, and the focus never leaves the grid", async (_, key, cells) => {
    await openWorkbook();
    fireEvent.click(cellEl("A1"));
    fireEvent.keyDown(screen.getByLabelText("Cell editor"), { key: "Escape" });
    for (let i = 0; i < cells.length; i++) {
      expect(statusKey()).toBe(cells[i]);
      typeIntoSelected(`v${i + 1}`, key);
      expect(screen.queryByLabelText("Cell editor")).toBeNull();
      expect(document.activeElement).toBe(grid());
    }
    expect(statusKey()).toBe(key.key === "Tab" ? "K1" : "A11");
    expect(cells.map(shown)).toEqual(cells.map((_, i) => `v${i + 1}`));
    await stored({ ...Object.fromEntries(cells.map((k, i) => [k, `v${i + 1}`])), C3: "kept" });
    expect((screen.getByRole("button", { name: "Sheet 1" }) as HTMLElement).textContent).toBe("Sheet 1");
  });

  it("Shift with Tab and Enter walks back; Escape keeps the cell as it was", async () => {
    await openWorkbook();
    fireEvent.click(cellEl("C3"));
    const editor = screen.getByLabelText("Cell editor");
    fireEvent.change(editor, { target: { value: "changed" } });
    fireEvent.keyDown(editor, { key: "Escape" });
    expect(shown("C3")).toBe("kept");
    expect(statusKey()).toBe("C3");
    typeIntoSelected("left", { key: "Tab", shiftKey: true });
    expect(statusKey()).toBe("B3");
    typeIntoSelected("up", { key: "Enter", shiftKey: true });
    expect(statusKey()).toBe("B2");
    expect([shown("C3"), shown("B3")]).toEqual(["left", "up"]);
  });
});

describe("the pointer on cells", () => {
  // jsdom has mouse events but no pointer events.
  beforeAll(() => {
    if (typeof window.PointerEvent === "function") return;
    class PointerEvent extends MouseEvent {
      readonly isPrimary: boolean;
      readonly pointerId: number;
      constructor(type: string, init: PointerEventInit = {}) {
        super(type, init);
        this.isPrimary = init.isPrimary ?? false;
        this.pointerId = init.pointerId ?? 1;
      }
    }
    window.PointerEvent = PointerEvent as unknown as typeof window.PointerEvent;
  });
  const press = (key: string, init: { shiftKey?: boolean } = {}) =>
    fireEvent.pointerDown(cellEl(key), { button: 0, isPrimary: true, clientX: 5, clientY: 5, ...init });
  const release = () => fireEvent.pointerUp(window, { button: 0, isPrimary: true });
  /** A press on `from` (its editor closed again), then Shift with a press on `to`. */
  const selectWithShift = (from: string, to: string) => {
    press(from);
    release();
    fireEvent.keyDown(screen.getByLabelText("Cell editor"), { key: "Escape" });
    press(to, { shiftKey: true });
    fireEvent.pointerUp(window, { button: 0, isPrimary: true, shiftKey: true });
  };

  it("a press selects the cell under it and the release opens that cell's editor; the edit before it stays in its own cell", async () => {
    await openWorkbook();
    press("F1");
    release();
    fireEvent.change(screen.getByLabelText("Cell editor"), { target: { value: "one" } });
    // Pressed on F2 while F1 is being edited: F1 is committed at the press, and the release opens F2.
    press("F2");
    expect(shown("F1")).toBe("one");
    release();
    const editor = screen.getByLabelText("Cell editor") as HTMLInputElement;
    expect(statusKey()).toBe("F2");
    fireEvent.change(editor, { target: { value: "two" } });
    fireEvent.keyDown(editor, { key: "Enter" });
    expect([shown("F1"), shown("F2")]).toEqual(["one", "two"]);
    await stored({ F1: "one", F2: "two" });
  });

  it("Shift with a press ends the selection there and opens no editor", async () => {
    await openWorkbook();
    selectWithShift("A1", "C3");
    expect(screen.queryByLabelText("Cell editor")).toBeNull();
    expect(document.querySelectorAll(".tg-cell--range")).toHaveLength(9);
  });

  it("the toolbar's Merge button merges the selection and, pressed again, takes the merge apart", async () => {
    await openWorkbook();
    selectWithShift("A1", "B2");
    const merges = () => {
      const updates = testBridge().callsOf("update_spreadsheet_cmd");
      return (updates[updates.length - 1]?.data as { sheets: { mergedCells?: unknown[] }[] } | undefined)?.sheets[0].mergedCells;
    };
    const button = screen.getByRole("button", { name: "Merge cells" });
    expect(button.getAttribute("title")).toBe("Merge cells (Ctrl+M)");
    fireEvent.click(button);
    await waitFor(() => expect(merges()).toEqual([{ start: { col: 0, row: 0 }, end: { col: 1, row: 1 } }]));
    fireEvent.click(button);
    await waitFor(() => expect(merges() ?? []).toEqual([]));
  });
});

describe("the formula bar", () => {
  const bar = () => screen.getByLabelText("Formula bar") as HTMLInputElement;

  it("keeps the focus while its text shows in the cell; Tab and Enter commit to the cell it was started on", async () => {
    await openWorkbook();
    fireEvent.click(cellEl("B2"));
    fireEvent.keyDown(screen.getByLabelText("Cell editor"), { key: "Escape" });
    act(() => bar().focus());
    expect(document.activeElement).toBe(bar());
    const cellEditor = screen.getByLabelText("Cell editor") as HTMLInputElement;
    fireEvent.change(bar(), { target: { value: "=1+1" } });
    expect(cellEditor.value).toBe("=1+1");
    expect(document.activeElement).toBe(bar());
    fireEvent.keyDown(bar(), { key: "Tab" });
    expect(shown("B2")).toBe("2");
    expect(statusKey()).toBe("C2");
    act(() => bar().focus());
    fireEvent.change(bar(), { target: { value: "from the bar" } });
    fireEvent.keyDown(bar(), { key: "Enter" });
    expect(shown("C2")).toBe("from the bar");
    expect(statusKey()).toBe("C3");
    expect(bar().value).toBe("kept");
    await stored({ B2: "=1+1", C2: "from the bar", C3: "kept" });
  });

  it("Escape in the bar leaves the cell as it was and shows its text again", async () => {
    await openWorkbook();
    fireEvent.click(cellEl("C3"));
    fireEvent.keyDown(screen.getByLabelText("Cell editor"), { key: "Escape" });
    act(() => bar().focus());
    fireEvent.change(bar(), { target: { value: "typed" } });
    fireEvent.keyDown(bar(), { key: "Escape" });
    expect(shown("C3")).toBe("kept");
    expect(bar().value).toBe("kept");
    expect(screen.queryByLabelText("Cell editor")).toBeNull();
  });
});

describe("the rules dialog", () => {
  it.each([
    ["A1:Z4000", "list", "A1:Z4000 holds 104,000 cells; a validation can cover at most 100,000."],
    ["B1:B3", "number", 'Minimum "low" for B1:B3 is not a number.'],
  ])("refuses %s with its reason, keeps the dialog open and writes nothing", async (range, type, message) => {
    await openWorkbook();
    fireEvent.click(screen.getByRole("button", { name: "Conditional formatting & validation" }));
    fireEvent.click(await screen.findByRole("button", { name: "+ Add validation" }));
    fireEvent.change(screen.getByLabelText("Validation range"), { target: { value: range } });
    fireEvent.change(screen.getByLabelText("Allowed"), { target: { value: type } });
    if (type === "number") fireEvent.change(screen.getByLabelText("Minimum"), { target: { value: "low" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect((await screen.findByRole("alert")).textContent).toBe(message);
    expect(screen.getByRole("dialog", { name: "Format rules & validation" })).toBeTruthy();
    // A later change is saved; no save carried the refused rules.
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    fireEvent.change(screen.getByLabelText("Title"), { target: { value: "Entry 2" } });
    await waitFor(() => expect(testBridge().callsOf("update_spreadsheet_cmd").some((u) => u.title === "Entry 2")).toBe(true));
    const rules = testBridge().callsOf("update_spreadsheet_cmd").map((u) => (u.data as { sheets: { dataValidations?: object }[] }).sheets[0].dataValidations);
    expect(rules.filter((r) => r && Object.keys(r).length > 0)).toEqual([]);
  });
});
