// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { testBridge } from "../../../test/fakeBridge";
import { studio } from "../blocks/sheet/studio";
import { createTableNode } from "../blocks/sheet/tableNode";
import { mountDoc, storedBlock, storedFormOf, storedParagraph, type StoredChild } from "./fixtures/blockDoc";

type Cells = Record<string, { raw: string }>;
const cellsOf = (rows: string[][]): Cells =>
  Object.fromEntries(rows.flatMap((row, r) => row.map((raw, c) => [`${String.fromCharCode(65 + c)}${r + 1}`, { raw }])));
const sheet = (id: string, rows: string[][]) => ({ id, name: id, cells: cellsOf(rows), columnNames: {}, rowNames: {} });

// A header and 12 rows: the item and its amount, with a total computed by formula.
const TWELVE = [["Item", "Amount", "Double"], ...Array.from({ length: 12 }, (_, i) => [`item ${i + 1}`, String(i + 1), `=B${i + 2}*2`])];
const SALES = { id: "wb-sales", title: "Sales book", data: { sheets: [sheet("s-main", TWELVE), sheet("s-two", [["City"], ["Oslo"]])] } };
const EMPTY_BOOK = { id: "wb-empty", title: "No sheets", data: JSON.stringify({ sheets: [] }) };
const TEXT_DATA = { id: "wb-text", title: "Stored as text", data: JSON.stringify({ sheets: [sheet("t1", [["Name"], ["Ada"]])] }) };
const BROKEN = { id: "wb-broken", title: "Broken", data: "{not json" };

const tableOf = (children: StoredChild[]) => children.find((c) => c.type === "table-block")?.payload;
const block = () => document.querySelector(".table-block") as HTMLElement;
const answer = (...records: unknown[]) => testBridge().on("get_spreadsheets", () => records);

afterEach(() => vi.restoreAllMocks());

describe("creating a spreadsheet block", () => {
  it("starts unbound, titled Spreadsheet", () => {
    expect(storedFormOf(() => createTableNode())).toEqual({ type: "table-block", version: 1, payload: { spreadsheetId: "", sheetId: "", title: "Spreadsheet" } });
  });
});

describe("the preview", () => {
  it("shows 8 of 12 computed rows, the row count after the title and a foot counting 4 more", async () => {
    answer(BROKEN, SALES);
    mountDoc(storedBlock("table-block", { spreadsheetId: "wb-sales", sheetId: "", title: "Old title" }));
    expect(within(block()).getByText("Loading spreadsheet...")).toBeTruthy();
    const table = await within(block()).findByRole("table");
    expect(testBridge().callsOf("get_spreadsheets")).toEqual([{}]);
    expect(within(table).getAllByRole("columnheader").map((h) => h.textContent)).toEqual(["Item", "Amount", "Double"]);
    const rows = within(table).getAllByRole("row").slice(1);
    expect(rows).toHaveLength(8);
    expect(within(rows[7]).getAllByRole("cell").map((c) => c.textContent)).toEqual(["item 8", "8", "16"]);
    expect(document.querySelector(".table-block__title")?.textContent).toBe("Sales book (12 rows)");
    expect(document.querySelector(".table-block__foot")?.textContent).toBe("+ 4 more rows");
    // Numbers right-aligned, text left.
    const [text, number] = within(rows[0]).getAllByRole("cell");
    expect([text.className, number.className]).toEqual(["", "table-block__number"]);
  });

  it.each([
    ["a named sheet", { spreadsheetId: "wb-sales", sheetId: "s-two" }, "Oslo"],
    ["a workbook stored as JSON text", { spreadsheetId: "wb-text", sheetId: "" }, "Ada"],
  ])("shows %s", async (_case, ref, cell) => {
    answer(SALES, TEXT_DATA);
    mountDoc(storedBlock("table-block", { ...ref, title: "x" }));
    expect(await within(block()).findByRole("cell", { name: cell })).toBeTruthy();
    expect(document.querySelector(".table-block__foot")).toBeNull();
  });

  it.each([
    ["a spreadsheet that no longer exists", { spreadsheetId: "wb-gone", sheetId: "" }],
    ["a sheet that no longer exists", { spreadsheetId: "wb-sales", sheetId: "s-gone" }],
    ["a workbook without sheets", { spreadsheetId: "wb-empty", sheetId: "" }],
    ["a record whose data does not parse", { spreadsheetId: "wb-broken", sheetId: "" }],
  ])("shows the bound-but-empty text for %s", async (_case, ref) => {
    answer(SALES, EMPTY_BOOK, BROKEN);
    mountDoc(storedBlock("table-block", { ...ref, title: "Kept" }));
    expect(await within(block()).findByText("Empty spreadsheet — open in Rivu Vadeve to add data")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Change" })).toBeTruthy();
  });

  it("ends loading quietly when the call fails", async () => {
    testBridge().on("get_spreadsheets", () => {
      throw new Error("database is locked");
    });
    mountDoc(storedBlock("table-block", { spreadsheetId: "wb-sales", sheetId: "", title: "Sales" }));
    expect(await within(block()).findByText("Empty spreadsheet — open in Rivu Vadeve to add data")).toBeTruthy();
  });

  it("asks nothing of the backend while unbound", async () => {
    answer(SALES);
    mountDoc(storedBlock("table-block", { spreadsheetId: "", sheetId: "", title: "Spreadsheet" }));
    expect(within(block()).getByText('Unbound — click "Bind" above to attach a spreadsheet')).toBeTruthy();
    await act(async () => {});
    expect(testBridge().callsOf("get_spreadsheets")).toEqual([]);
    expect(screen.getByRole("button", { name: "Bind" }).title).toBe("Bind to a spreadsheet");
    expect(screen.queryByRole("button", { name: "Unbind" })).toBeNull();
  });
});

describe("binding", () => {
  it("offers the spreadsheets with sheets and binds the chosen one to its first sheet, the placement kept", async () => {
    answer(SALES, EMPTY_BOOK, TEXT_DATA, BROKEN);
    const { last } = mountDoc(storedParagraph("Intro"), storedBlock("table-block", { spreadsheetId: "", sheetId: "", title: "Spreadsheet", layout: "wrap-right", width: 300 }));
    fireEvent.click(screen.getByRole("button", { name: "Bind" }));
    const picker = await screen.findByRole("dialog", { name: "Insert Spreadsheet" });
    expect(within(picker).getByText("Or link existing")).toBeTruthy();
    const choices = within(picker).getAllByRole("button").filter((b) => b.classList.contains("sheet-picker__item"));
    expect(choices.map((b) => b.textContent)).toEqual(["Sales book2 sheets", "Stored as text1 sheet"]);
    fireEvent.click(choices[0]);
    await waitFor(() => expect(tableOf(last())).toEqual({ spreadsheetId: "wb-sales", sheetId: "s-main", title: "Sales book", layout: "wrap-right", width: 300 }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(await within(block()).findByRole("table")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Change" })).toBeTruthy();
  });

  it("offers none when the call fails, logging why; the backdrop closes the picker", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    testBridge().on("get_spreadsheets", () => {
      throw new Error("offline");
    });
    mountDoc(storedBlock("table-block", { spreadsheetId: "", sheetId: "", title: "Spreadsheet" }));
    fireEvent.click(screen.getByRole("button", { name: "Bind" }));
    const picker = await screen.findByRole("dialog", { name: "Insert Spreadsheet" });
    expect(within(picker).getByText("No existing spreadsheets — create one above")).toBeTruthy();
    expect(error.mock.calls[0][0]).toBe("TableNode: failed to load spreadsheets:");
    fireEvent.pointerDown(document.querySelector(".docs-fullscreen-modal__backdrop")!);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("goes to the Tables studio for a new spreadsheet, closing the picker", async () => {
    answer();
    const open = vi.spyOn(studio, "open").mockImplementation(() => {});
    mountDoc(storedBlock("table-block", { spreadsheetId: "", sheetId: "", title: "Spreadsheet" }));
    fireEvent.click(screen.getByRole("button", { name: "Bind" }));
    fireEvent.click(await screen.findByRole("button", { name: "Create New Spreadsheet" }));
    expect(open).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("unbinds: the reference and title reset, the preview cleared; Open in Studio leaves for the studio", async () => {
    answer(SALES);
    const open = vi.spyOn(studio, "open").mockImplementation(() => {});
    const { last } = mountDoc(storedBlock("table-block", { spreadsheetId: "wb-sales", sheetId: "s-main", title: "Sales book", border: null, zIndex: 6 }));
    await within(block()).findByRole("table");
    fireEvent.click(screen.getByRole("button", { name: "Open in Studio" }));
    expect(open).toHaveBeenCalledTimes(1);
    const unbind = screen.getByRole("button", { name: "Unbind" });
    expect(unbind.title).toBe("Detach spreadsheet from this block");
    fireEvent.click(unbind);
    await waitFor(() => expect(tableOf(last())).toEqual({ spreadsheetId: "", sheetId: "", title: "Spreadsheet", border: null, zIndex: 6 }));
    expect(within(block()).queryByRole("table")).toBeNull();
    expect(within(block()).getByText('Unbound — click "Bind" above to attach a spreadsheet')).toBeTruthy();
  });
});
