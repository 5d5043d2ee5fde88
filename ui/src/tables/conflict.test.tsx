// @vitest-environment jsdom
// Two writers of one workbook: a save over a record written elsewhere since
// is refused by the store; the page keeps the user's workbook and lets the
// user reload (theirs kept as a copy) or write theirs over it.
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { renderTablesPage, sizeGridView } from "./testPage";

type Cells = Record<string, { raw: string }>;
interface Data {
  title: string;
  sheets: { id: string; name: string; cells: Cells }[];
}

const REFUSAL = "Changed elsewhere: the stored spreadsheet is newer than the copy being saved.";

/** One stored record, stamped anew on every write; a save naming another stamp is refused, as the store does. */
function storedWorkbook() {
  const record = {
    id: "w",
    title: "Shared",
    data: { title: "Shared", sheets: [{ id: "s", name: "Sheet 1", cells: { A1: { raw: "start" } } }] } as Data,
    scope_id: "project-a",
    updated_at: "T0",
  };
  let n = 0;
  const created: { title: string; data: Data; scopeId: unknown }[] = [];
  testBridge().on("get_spreadsheets", () => [structuredClone(record)]);
  testBridge().on("update_spreadsheet_cmd", (args) => {
    if (args.expectedUpdatedAt !== undefined && args.expectedUpdatedAt !== record.updated_at) throw REFUSAL;
    record.data = structuredClone(args.data as Data);
    record.updated_at = `T${++n}`;
    return structuredClone(record);
  });
  testBridge().on("create_spreadsheet_cmd", (args) => {
    created.push({ title: args.title as string, data: args.data as Data, scopeId: args.scopeId });
    return { ...args, id: `copy-${created.length}`, updated_at: "C1" };
  });
  return {
    record,
    created,
    /** Another window, or the assistant, writes B1. */
    writeElsewhere() {
      record.data = structuredClone(record.data);
      record.data.sheets[0].cells.B1 = { raw: "theirs" };
      record.updated_at = `X${++n}`;
    },
  };
}

let restore: (() => void)[] = [];
beforeEach(() => {
  testBridge().reset();
  testBridge().on("get_projects", () => []);
  restore = sizeGridView();
});
afterEach(() => restore.forEach((r) => r()));

const cellEl = (key: string) => document.querySelector(`[data-cell="${key}"]`) as HTMLElement;
const shown = (key: string) => cellEl(key)?.querySelector(".tg-cell__text")?.textContent;

function typeCell(key: string, text: string) {
  fireEvent.click(cellEl(key));
  const editor = screen.getByLabelText("Cell editor");
  fireEvent.change(editor, { target: { value: text } });
  fireEvent.keyDown(editor, { key: "Enter" });
}

async function openAndEdit() {
  const store = storedWorkbook();
  renderTablesPage("/tables?sheet=w");
  await waitFor(() => expect(cellEl("A1")).not.toBeNull());
  typeCell("A2", "first");
  await waitFor(() => expect(store.record.updated_at).toBe("T1"));
  store.writeElsewhere();
  typeCell("A3", "mine");
  const bar = await screen.findByRole("alert");
  return { store, bar };
}

describe("a workbook written elsewhere while it is open", () => {
  it("is never written over by the next save: the page keeps the edit and says Changed elsewhere", async () => {
    const { store, bar } = await openAndEdit();
    expect(bar.textContent).toContain("Changed elsewhere");
    expect(store.record.data.sheets[0].cells).toEqual({ A1: { raw: "start" }, A2: { raw: "first" }, B1: { raw: "theirs" } });
    expect(shown("A3")).toBe("mine");
    expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Not saved");
    // Later edits stay unsaved too, until the user chooses.
    typeCell("A4", "more");
    await waitFor(() => expect(testBridge().callsOf("update_spreadsheet_cmd")).toHaveLength(3));
    expect(store.record.data.sheets[0].cells.A4).toBeUndefined();
  });

  it("Keep mine writes the page's workbook over the stored one, and saves are checked again after it", async () => {
    const { store, bar } = await openAndEdit();
    fireEvent.click(within(bar).getByRole("button", { name: "Keep mine (write over it)" }));
    await waitFor(() => expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Saved"));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(store.record.data.sheets[0].cells).toEqual({ A1: { raw: "start" }, A2: { raw: "first" }, A3: { raw: "mine" } });
    expect(testBridge().callsOf("update_spreadsheet_cmd").at(-1)!.expectedUpdatedAt).toBeUndefined();
    const written = store.record.updated_at;
    typeCell("A5", "checked");
    await waitFor(() => expect(store.record.data.sheets[0].cells.A5).toEqual({ raw: "checked" }));
    expect(testBridge().callsOf("update_spreadsheet_cmd").at(-1)!.expectedUpdatedAt).toBe(written);
  });

  it("Reload opens the stored workbook and keeps the page's as a new workbook beside it", async () => {
    const { store, bar } = await openAndEdit();
    fireEvent.click(within(bar).getByRole("button", { name: "Reload (keep mine as a copy)" }));
    await waitFor(() => expect(shown("B1")).toBe("theirs"));
    expect(shown("A3")).toBe("");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(store.created).toHaveLength(1);
    expect(store.created[0].title).toBe("Shared (your version)");
    // The copy stays in the original's project, whichever project the page shows.
    expect(store.created[0].scopeId).toBe("project-a");
    expect(store.created[0].data.sheets[0].cells).toEqual({ A1: { raw: "start" }, A2: { raw: "first" }, A3: { raw: "mine" } });
    // The stored workbook was not written; the next edit is saved over it, checked against its stamp.
    expect(store.record.data.sheets[0].cells.B1).toEqual({ raw: "theirs" });
    typeCell("C1", "after");
    await waitFor(() => expect(store.record.data.sheets[0].cells.C1).toEqual({ raw: "after" }));
    expect(store.record.data.sheets[0].cells.B1).toEqual({ raw: "theirs" });
    fireEvent.click(screen.getByRole("button", { name: "Back to tables" }));
    expect(await screen.findByText("Shared (your version)")).toBeTruthy();
  });
});
