// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { renderTablesPage, sizeGridView } from "./testPage";

const good = (id: string, title: string) => ({
  id,
  title,
  data: { title, sheets: [{ id: `${id}-s`, name: "Sheet 1", cells: { A1: { raw: "1" } } }] },
  updated_at: "2026-01-05T10:00:00Z",
});

const page = renderTablesPage;

describe("tables library", () => {
  beforeEach(() => {
    testBridge().reset();
    testBridge().on("get_projects", () => []);
  });

  it("lists an unreadable record beside the good ones and sends nothing to it", async () => {
    testBridge().on("get_spreadsheets", () => [good("a", "Alpha"), { id: "b", title: "Broken", data: "{oops" }, good("c", "Gamma")]);
    page();
    await screen.findByText("Alpha");
    expect(screen.getByText("Gamma")).toBeTruthy();
    expect(screen.getByText("Unreadable")).toBeTruthy();
    expect(screen.getByText("Broken")).toBeTruthy();
    expect(screen.queryByText("No spreadsheets yet")).toBeNull();
    expect(testBridge().callsOf("update_spreadsheet_cmd")).toEqual([]);
  });

  it("a failed delete puts the entry back where it was and shows the error", async () => {
    testBridge().on("get_spreadsheets", () => [good("a", "Alpha"), good("b", "Beta")]);
    testBridge().on("delete_spreadsheet_cmd", () => {
      throw "store is busy";
    });
    page();
    fireEvent.click(await screen.findByRole("button", { name: "Delete Alpha" }));
    expect(screen.getByText('"Alpha" will be permanently deleted. This cannot be undone.')).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await screen.findByText(/store is busy/);
    const titles = [...document.querySelectorAll(".tables-entry__title")].map((e) => e.textContent);
    expect(titles).toEqual(["Alpha", "Beta"]);
  });

  it("a save that fails shows Not saved with the error, and creates nothing in its place", async () => {
    testBridge().on("get_spreadsheets", () => [good("a", "Alpha")]);
    testBridge().on("update_spreadsheet_cmd", () => {
      throw "Spreadsheet not found";
    });
    page("/tables?sheet=a");
    const title = (await screen.findByLabelText("Title")) as HTMLInputElement;
    expect(title.value).toBe("Alpha");
    expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Saved");
    fireEvent.change(title, { target: { value: "Alpha 2" } });
    await waitFor(() => expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Not savedSpreadsheet not found"));
    expect(testBridge().callsOf("create_spreadsheet_cmd")).toEqual([]);
  });

  it("each save's outcome is shown, a second failure's error in place of the first", async () => {
    testBridge().on("get_spreadsheets", () => [good("a", "Alpha")]);
    const outcomes = ["store is busy", "disk is full", null];
    testBridge().on("update_spreadsheet_cmd", () => {
      const error = outcomes.shift();
      if (error) throw error;
      return {};
    });
    page("/tables?sheet=a");
    const title = (await screen.findByLabelText("Title")) as HTMLInputElement;
    const state = () => screen.getByRole("status", { name: "Save state" }).textContent;
    for (const [text, shown] of [
      ["Alpha 2", "Not savedstore is busy"],
      ["Alpha 3", "Not saveddisk is full"],
      ["Alpha 4", "Saved"],
    ]) {
      fireEvent.change(title, { target: { value: text } });
      await waitFor(() => expect(state()).toBe(shown));
    }
    expect(testBridge().callsOf("update_spreadsheet_cmd").map((u) => u.title)).toEqual(["Alpha 2", "Alpha 3", "Alpha 4"]);
  });

  it("after a workbook is deleted, Undo in another never brings it back", async () => {
    testBridge().on("get_spreadsheets", () => [good("a", "Alpha"), good("b", "Beta")]);
    testBridge().on("update_spreadsheet_cmd", () => ({}));
    testBridge().on("delete_spreadsheet_cmd", () => null);
    page("/tables?sheet=a");
    fireEvent.change(await screen.findByLabelText("Title"), { target: { value: "Alpha 2" } });
    fireEvent.click(screen.getByRole("button", { name: "Back to tables" }));
    fireEvent.click(await screen.findByRole("button", { name: "Delete Alpha 2" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(testBridge().callsOf("delete_spreadsheet_cmd")).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { name: "Open Beta" }));
    const undo = (await screen.findByRole("button", { name: "Undo" })) as HTMLButtonElement;
    expect(undo.disabled).toBe(true);
    fireEvent.keyDown(document.body, { key: "z", ctrlKey: true });
    expect((screen.getByLabelText("Title") as HTMLInputElement).value).toBe("Beta");
    await act(async () => {});
    expect(testBridge().callsOf("update_spreadsheet_cmd").filter((u) => u.id === "a")).toHaveLength(1);
  });

  it.each([
    ["left during the model call, it is stored all the same", true],
    ["kept open, it opens the stored workbook, created once", false],
  ])("an uploaded data file: %s", async (_, leave) => {
    testBridge().on("get_spreadsheets", () => []);
    testBridge().on("plugin:dialog|open", () => "/home/u/q1_sales.txt");
    testBridge().on("plugin:fs|read_file", () => Array.from(new TextEncoder().encode("north 5, south 7")));
    testBridge().on("extract_file_text", () => ({ text: "north 5, south 7" }));
    let reply: (v: unknown) => void = () => {};
    testBridge().on("chat_send", () => new Promise((r) => (reply = r)));
    testBridge().on("create_spreadsheet_cmd", (args) => ({ ...args, id: "rec-up", updated_at: "2026-01-05T10:00:00Z" }));
    testBridge().on("update_spreadsheet_cmd", () => ({}));
    const view = page();
    await screen.findByText("No spreadsheets yet");
    fireEvent.click(screen.getByRole("button", { name: /Upload File/ }));
    fireEvent.click(await screen.findByRole("button", { name: "Choose File" }));
    await waitFor(() => expect(testBridge().callsOf("chat_send")).toHaveLength(1));
    if (leave) view.unmount();
    reply({ role: "assistant", content: "Region,Total\nNorth,5\nSouth,7", conversation_id: "c" });
    await waitFor(() => expect(testBridge().callsOf("create_spreadsheet_cmd")).toHaveLength(1));
    const made = testBridge().callsOf("create_spreadsheet_cmd")[0] as { title: string; data: { sheets: { cells: Record<string, { raw: string }> }[] } };
    expect(made.title).toBe("q1 sales");
    expect(made.data.sheets[0].cells.B3.raw).toBe("7");
    if (leave) return;
    expect(((await screen.findByLabelText("Title")) as HTMLInputElement).value).toBe("q1 sales");
    expect(screen.getByLabelText("Status").textContent).toContain("6 cells");
    expect(testBridge().callsOf("create_spreadsheet_cmd")).toHaveLength(1);
  });

  it("a new table is created once however many changes follow, then updated under the new id", async () => {
    testBridge().on("get_spreadsheets", () => []);
    let answer: (v: { id: string }) => void = () => {};
    testBridge().on("create_spreadsheet_cmd", () => new Promise((r) => (answer = r)));
    testBridge().on("update_spreadsheet_cmd", () => ({}));
    page();
    await screen.findByText("No spreadsheets yet");
    fireEvent.click(screen.getByRole("button", { name: "+ New Table" }));
    const title = (await screen.findByLabelText("Title")) as HTMLInputElement;
    await waitFor(() => expect(testBridge().callsOf("create_spreadsheet_cmd")).toHaveLength(1));
    fireEvent.change(title, { target: { value: "Q" } });
    fireEvent.change(title, { target: { value: "Q3" } });
    await waitFor(() => expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Saving…"));
    answer({ id: "rec-1" });
    await waitFor(() => expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Saved"));
    expect(testBridge().callsOf("create_spreadsheet_cmd")).toHaveLength(1);
    const updates = testBridge().callsOf("update_spreadsheet_cmd");
    expect(updates.map((u) => [u.id, u.title])).toEqual([["rec-1", "Q3"]]);
  });
});

describe("tables grid", () => {
  let restore: (() => void)[] = [];
  beforeEach(() => {
    testBridge().reset();
    testBridge().on("get_projects", () => []);
    restore = sizeGridView();
  });
  afterEach(() => restore.forEach((r) => r()));

  it("draws every row while printing, and only the lines in view again afterwards", async () => {
    const cells: Record<string, { raw: string }> = {};
    for (let r = 1; r <= 300; r++) cells[`A${r}`] = { raw: String(r) };
    cells.B300 = { raw: "=A300*2" };
    testBridge().on("get_spreadsheets", () => [
      { id: "a", title: "Long", data: { title: "Long", sheets: [{ id: "s", name: "Sheet 1", cells, frozenRows: 1 }] } },
    ]);
    page("/tables?sheet=a");
    await waitFor(() => expect(document.querySelector('[data-cell="A1"]')).not.toBeNull());
    const drawnRows = () => document.querySelectorAll(".tg-rowhead").length;
    expect(drawnRows()).toBeLessThan(100);
    expect(document.querySelector('[data-cell="A300"]')).toBeNull();
    // The lines in view are kept as they are, not built again, when printing starts and ends.
    const lineInView = () => document.querySelector('[data-cell="A2"]')?.closest(".tg-row");
    const shownLine = lineInView();
    expect(shownLine).toBeTruthy();

    act(() => void window.dispatchEvent(new Event("beforeprint")));
    // Every row at once, before the browser lays out the printed page.
    expect(drawnRows()).toBe(300);
    expect(lineInView()).toBe(shownLine);
    expect(document.querySelectorAll('[data-cell^="A"]')).toHaveLength(300);
    expect(document.querySelectorAll('[data-cell$="300"]')).toHaveLength(document.querySelectorAll(".tg-colhead").length);
    await waitFor(() => expect(document.querySelector('[data-cell="B300"] .tg-cell__text')?.textContent).toBe("600"));

    act(() => void window.dispatchEvent(new Event("afterprint")));
    expect(drawnRows()).toBeLessThan(100);
    expect(document.querySelector('[data-cell="A300"]')).toBeNull();
    expect(lineInView()).toBe(shownLine);
  });

  it("scrolling across hands a column's cells to the one coming in, each shown in its column's place", async () => {
    // Every cell shows its own key, so a cell handed on with stale props shows.
    const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const cells: Record<string, { raw: string }> = {};
    for (let r = 1; r <= 6; r++) for (const l of letters) cells[`${l}${r}`] = { raw: `${l}${r}` };
    testBridge().on("get_spreadsheets", () => [{ id: "a", title: "Wide", data: { title: "Wide", sheets: [{ id: "s", name: "Sheet 1", cells }] } }]);
    page("/tables?sheet=a");
    await waitFor(() => expect(document.querySelector('[data-cell="A1"] .tg-cell__text')?.textContent).toBe("A1"));
    const scroller = document.querySelector(".tg-scroll") as HTMLElement;
    let left = 0;
    Object.defineProperty(scroller, "scrollLeft", { configurable: true, get: () => left, set: (v: number) => void (left = v) });
    const lineCells = (row: number) => [...document.querySelectorAll(`.tg-layer--body .tg-row[aria-rowindex="${row}"] [data-cell]`)] as HTMLElement[];
    for (const to of [100, 200, 1000, 900, 300, 0, 1500]) {
      const before = lineCells(3);
      act(() => {
        left = to;
        scroller.dispatchEvent(new Event("scroll"));
      });
      const firstCol = Math.floor(to / 100);
      await waitFor(() => expect(document.querySelector(`[data-cell="${letters[firstCol + 1]}3"]`)).not.toBeNull());
      for (let row = 1; row <= 6; row++) {
        const shown = lineCells(row)
          .map((el) => ({ key: el.getAttribute("data-cell"), text: el.textContent, col: Number(el.getAttribute("aria-colindex")), order: Number(el.style.order) }))
          .sort((a, b) => a.order - b.order);
        expect(shown.length).toBeGreaterThan(2);
        shown.forEach((c, i) => {
          expect(c.key).toBe(`${letters[shown[0].col - 1 + i]}${row}`);
          expect(c.text).toBe(c.key);
          expect(c.order).toBe(c.col - 1);
        });
      }
      // The line keeps its cell elements: the columns moved, the elements did not.
      const after = lineCells(3);
      expect(after.filter((el) => !before.includes(el))).toHaveLength(Math.max(0, after.length - before.length));
    }
  });

  it("a line scrolled out and reused further down shows the new row's own cells, empty ones included", async () => {
    // Column A holds one text in every row and B the row's number; C and beyond are empty, so only the keys tell rows apart.
    const cells: Record<string, { raw: string }> = {};
    for (let r = 1; r <= 300; r++) {
      cells[`A${r}`] = { raw: "same" };
      cells[`B${r}`] = { raw: String(r) };
    }
    testBridge().on("get_spreadsheets", () => [{ id: "a", title: "Long", data: { title: "Long", sheets: [{ id: "s", name: "Sheet 1", cells }] } }]);
    page("/tables?sheet=a");
    await waitFor(() => expect(document.querySelector('[data-cell="B1"]')).not.toBeNull());
    const scroller = document.querySelector(".tg-scroll") as HTMLElement;
    let top = 0;
    Object.defineProperty(scroller, "scrollTop", { configurable: true, get: () => top, set: (v: number) => void (top = v) });
    const lines = () =>
      [...document.querySelectorAll(".tg-layer--body .tg-row")].map((line) => ({
        index: Number(line.getAttribute("aria-rowindex")),
        keys: [...line.querySelectorAll("[data-cell]")].map((c) => c.getAttribute("data-cell")),
        number: line.querySelector('[data-cell^="B"] .tg-cell__text')?.textContent,
      }));
    for (const to of [28 * 3, 28 * 10, 28 * 11, 28 * 40, 28 * 38, 28 * 250]) {
      act(() => {
        top = to;
        scroller.dispatchEvent(new Event("scroll"));
      });
      await waitFor(() => expect(lines().some((l) => l.index === Math.floor(to / 28) + 2)).toBe(true));
      for (const line of lines()) {
        expect(line.keys.length).toBeGreaterThan(3);
        expect(line.keys.every((k) => k === `${k![0]}${line.index}`)).toBe(true);
        expect(line.number).toBe(String(line.index));
      }
      const heads = [...document.querySelectorAll(".tg-layer--left .tg-rowhead")].map((h) => Number(h.textContent));
      expect(heads.sort((a, b) => a - b)).toEqual(lines().map((l) => l.index).sort((a, b) => a - b));
    }
  });
});
