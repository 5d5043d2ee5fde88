// @vitest-environment jsdom
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import type { Workbook } from "../../../engines/sheets";
import { testBridge } from "../../../test/fakeBridge";
import { renderTablesPage } from "../../testPage";

const page = (path = "/tables") => renderTablesPage(path, { toasts: true });

const merges = [{ start: { col: 0, row: 0 }, end: { col: 1, row: 0 } }];
const rules = [{ id: "r1", range: "A1:B9", operator: ">", value: "1", fill: "#fef08a" }];
const stored = {
  id: "a",
  title: "Alpha",
  data: { title: "Alpha", sheets: [{ id: "s", name: "Sheet 1", cells: { A1: { raw: "old" }, C5: { raw: "gone" } }, mergedCells: merges, conditionalFormats: rules }] },
};

const rawsOf = (wb: Workbook) => Object.fromEntries(Object.entries(wb.sheets[0].cells).map(([k, c]) => [k, c.raw]));
const savedData = () => testBridge().callsOf("update_spreadsheet_cmd").map((u) => u.data as Workbook);

function choose(file: File) {
  const input = document.querySelector("[data-tables-import]") as HTMLInputElement;
  Object.defineProperty(input, "files", { configurable: true, value: [file] });
  fireEvent.change(input);
  return input;
}

const files = (...list: File[]) => ({ types: ["Files"], files: list, dropEffect: "none" });

// A save waits for the page to be idle, which a busy machine puts off well past waitFor's default second.
const SAVED = { timeout: 15000 };

describe("importing a CSV file", () => {
  beforeEach(() => {
    testBridge().reset();
    testBridge().on("get_projects", () => []);
    testBridge().on("update_spreadsheet_cmd", () => ({}));
    testBridge().on("create_spreadsheet_cmd", () => ({ id: "rec-new" }));
    vi.spyOn(console, "error").mockImplementation(() => {});
  });

  it("into the open workbook replaces only the shown sheet's cells, as one step that Undo takes back", async () => {
    testBridge().on("get_spreadsheets", () => [stored]);
    page("/tables?sheet=a");
    await screen.findByLabelText("Title");
    const input = choose(new File(['Name,Team\nAda,"a, b"\n'], "people.csv", { type: "text/csv" }));
    expect(input.value).toBe("");
    await waitFor(() => expect(savedData()).toHaveLength(1), SAVED);
    const imported = savedData()[0];
    expect(rawsOf(imported)).toEqual({ A1: "Name", B1: "Team", A2: "Ada", B2: "a, b" });
    expect(imported.sheets[0].mergedCells).toEqual(merges);
    expect(imported.sheets[0].conditionalFormats).toEqual(rules);
    expect(imported.title).toBe("Alpha");

    // The save can go out before the page has drawn the step that enables Undo.
    await waitFor(() => expect(screen.getByRole("button", { name: "Undo" }).hasAttribute("disabled")).toBe(false), SAVED);
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    await waitFor(() => expect(savedData()).toHaveLength(2), SAVED);
    expect(rawsOf(savedData()[1])).toEqual({ A1: "old", C5: "gone" });
    expect(screen.getByRole("button", { name: "Undo" }).hasAttribute("disabled")).toBe(true);
  });

  it("a file that cannot be read is said so and leaves the workbook as it was", async () => {
    testBridge().on("get_spreadsheets", () => [stored]);
    page("/tables?sheet=a");
    await screen.findByLabelText("Title");
    choose(new File(['a,b\n"never closed,c\n'], "broken.csv", { type: "text/csv" }));
    expect((await screen.findByRole("alert")).textContent).toMatch(/Could not import broken\.csv.*quote/i);
    expect(console.error).toHaveBeenCalledWith("CSV parse error:", expect.stringMatching(/quote/i));
    expect(savedData()).toEqual([]);
    expect(screen.getByRole("button", { name: "Undo" }).hasAttribute("disabled")).toBe(true);
  });

  it("dropped on the library becomes a new workbook titled from the file, opened and created once", async () => {
    testBridge().on("get_spreadsheets", () => []);
    page();
    await screen.findByText("No spreadsheets yet");
    const library = document.querySelector(".tables-library") as HTMLElement;
    fireEvent.dragEnter(library, { dataTransfer: files() });
    expect(screen.getByText("Drop CSV file to import")).toBeTruthy();
    fireEvent.drop(library, { dataTransfer: files(new File(["x;y\n1;2"], "Q1 Sales.CSV"), new File(["z"], "second.csv")) });
    expect(screen.queryByText("Drop CSV file to import")).toBeNull();
    expect(((await screen.findByLabelText("Title")) as HTMLInputElement).value).toBe("Q1 Sales");
    await waitFor(() => expect(testBridge().callsOf("create_spreadsheet_cmd")).toHaveLength(1), SAVED);
    const created = testBridge().callsOf("create_spreadsheet_cmd")[0];
    expect(created.title).toBe("Q1 Sales");
    expect(rawsOf(created.data as Workbook)).toEqual({ A1: "x", B1: "y", A2: "1", B2: "2" });
  });

  it("a dropped file that is no CSV, or a drag that leaves, changes nothing", async () => {
    testBridge().on("get_spreadsheets", () => []);
    page();
    await screen.findByText("No spreadsheets yet");
    const library = document.querySelector(".tables-library") as HTMLElement;
    fireEvent.dragEnter(library, { dataTransfer: files() });
    fireEvent.dragLeave(library, { dataTransfer: files() });
    expect(screen.queryByText("Drop CSV file to import")).toBeNull();
    fireEvent.drop(library, { dataTransfer: files(new File(["a,b"], "notes.txt", { type: "text/plain" })) });
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.getByText("No spreadsheets yet")).toBeTruthy();
    expect(testBridge().callsOf("create_spreadsheet_cmd")).toEqual([]);
  });
});
