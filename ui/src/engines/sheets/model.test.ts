import { describe, expect, it } from "vitest";
import { colToLetter, letterToCol, cellKey, parseCellKey, parseCellKeyMarked } from "./address";
import { addSheet, createWorkbook, activeSheet } from "./model";
import { loadWorkbooks, normaliseRecord } from "./records";

describe("addresses", () => {
  it.each([
    [0, "A"],
    [25, "Z"],
    [26, "AA"],
    [27, "AB"],
    [51, "AZ"],
    [52, "BA"],
    [701, "ZZ"],
    [702, "AAA"],
  ])("column %i is %s and back", (index, letters) => {
    expect(colToLetter(index)).toBe(letters);
    expect(letterToCol(letters)).toBe(index);
  });

  it("letters in either case: aa is 26", () => {
    expect(letterToCol("aa")).toBe(26);
  });

  it.each<[string, { col: number; row: number } | null]>([
    ["$c$12", { col: 2, row: 11 }],
    ["B3", { col: 1, row: 2 }],
    ["b$3", { col: 1, row: 2 }],
    ["1A", null],
    ["A1B", null],
    ["A0", null],
    ["A", null],
    ["", null],
    ["A-1", null],
    ["$$A1", null],
  ])("parseCellKey(%j)", (text, expected) => {
    expect(parseCellKey(text)).toEqual(expected);
  });

  it("reports the $ markers when asked", () => {
    expect(parseCellKeyMarked("B$3")).toEqual({ col: 1, row: 2, colAbsolute: false, rowAbsolute: true });
    expect(cellKey({ col: 1, row: 2 })).toBe("B3");
  });
});

describe("new workbooks and sheets", () => {
  it("a new workbook has one sheet named Sheet 1, active, and no project", () => {
    const wb = createWorkbook(undefined, new Date("2026-01-05T14:03:09.120Z"));
    expect(wb.title).toBe("Untitled Spreadsheet");
    expect(wb.sheets.map((s) => s.name)).toEqual(["Sheet 1"]);
    expect(wb.activeSheetId).toBe(wb.sheets[0].id);
    expect(wb.createdAt).toBe("2026-01-05T14:03:09.120Z");
    expect(wb.updatedAt).toBe(wb.createdAt);
    expect(wb.scope_id).toBeNull();
    expect(wb.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(wb.sheets[0]).toMatchObject({ cells: {}, columnNames: {}, rowNames: {} });
  });

  it("a third sheet after Sheet 1 and Totals is named Sheet 3", () => {
    let wb = createWorkbook();
    wb = { ...wb, sheets: [...wb.sheets, { ...wb.sheets[0], id: "t", name: "Totals" }] };
    const added = addSheet(wb);
    expect(added.sheets.map((s) => s.name)).toEqual(["Sheet 1", "Totals", "Sheet 3"]);
    expect(wb.sheets).toHaveLength(2);
  });

  it("an active id naming no sheet shows the first", () => {
    const wb = createWorkbook();
    expect(activeSheet({ ...wb, activeSheetId: "gone" })).toBe(wb.sheets[0]);
  });
});

describe("records to workbooks", () => {
  const now = new Date("2026-02-01T00:00:00.000Z");
  const agentData = {
    title: "Budget",
    sheets: [{ id: "sh", name: "Sheet 1", cells: { A1: { raw: "x" } } }],
    activeSheetId: "sh",
    createdAt: "2026-01-01T00:00:00Z",
    updatedAt: "2026-01-02T00:00:00Z",
  };

  it("an assistant-made sheet has no merges, rules, sizes or frozen lines", () => {
    const sheet = normaliseRecord({ id: "r1", data: agentData }, now).sheets[0];
    for (const key of ["mergedCells", "conditionalFormats", "columnWidths", "rowHeights", "frozenRows", "frozenCols"]) {
      expect(sheet).not.toHaveProperty(key);
    }
  });

  it.each([
    ["every cell readable", '{"__proto__":{"raw":"kept"},"A1":{"raw":"1"}}', { A1: "1" }],
    ["a number to be read as text", '{"__proto__":{"raw":"kept"},"A1":{"raw":1},"B1":"not a cell"}', { A1: "1" }],
  ])("stored cells keep every key, one named __proto__ too (%s)", (_, cells, others) => {
    const sheet = normaliseRecord({ id: "r1", data: `{"sheets":[{"id":"s","name":"S","cells":${cells}}]}` }, now).sheets[0];
    expect(Object.keys(sheet.cells).sort()).toEqual(["A1", "__proto__"]);
    expect(Object.getOwnPropertyDescriptor(sheet.cells, "__proto__")?.value).toEqual({ raw: "kept" });
    expect(Object.getPrototypeOf(sheet.cells)).toBe(Object.prototype);
    for (const [key, raw] of Object.entries(others)) expect(sheet.cells[key].raw).toBe(raw);
  });

  it("data as JSON text loads like data as an object", () => {
    const record = { id: "r1", title: "Budget", data: agentData, scope_id: "p" };
    expect(normaliseRecord({ ...record, data: JSON.stringify(agentData) }, now)).toEqual(normaliseRecord(record, now));
  });

  it.each<[string, unknown]>([
    ["an object", agentData],
    ["a workbook stored as text", JSON.stringify(agentData)],
  ])("asked for as the stored text, data stored as %s loads as it does answered as a value", (_, stored) => {
    const record = { id: "r1", title: "Budget", scope_id: "p" };
    expect(normaliseRecord({ ...record, data: JSON.stringify(stored) }, now, true)).toEqual(normaliseRecord({ ...record, data: stored }, now));
  });

  it("a record made by the assistant takes the record's id and scope, missing keys defaulted", () => {
    const wb = normaliseRecord({ id: "r1", title: "Budget", data: agentData, scope_id: "p" }, now);
    expect(wb).toEqual({
      id: "r1",
      title: "Budget",
      sheets: [{ ...agentData.sheets[0], columnNames: {}, rowNames: {} }],
      activeSheetId: "sh",
      createdAt: "2026-01-01T00:00:00Z",
      updatedAt: "2026-01-02T00:00:00Z",
      scope_id: "p",
      linkedDocId: null,
      linkedDocTitle: null,
    });
  });

  it.each<[string, unknown, string | undefined, string]>([
    ["empty data title falls back to the record's", { title: "" }, "Record title", "Record title"],
    ["both empty give Untitled", { title: "" }, "", "Untitled"],
    ["data title wins", { title: "Data title" }, "Record title", "Data title"],
  ])("%s", (_name, data, recordTitle, expected) => {
    expect(normaliseRecord({ id: "r", title: recordTitle, data }, now).title).toBe(expected);
  });

  it.each<[string, unknown]>([
    ["null", null],
    ["a list", [1, 2]],
    ["a number text", "5"],
  ])("data that is %s becomes an empty workbook with defaults", (_name, data) => {
    const wb = normaliseRecord({ id: "r", data, created_at: "c", updated_at: "u" }, now);
    expect(wb).toMatchObject({ sheets: [], activeSheetId: "", createdAt: "c", updatedAt: "u", title: "Untitled" });
  });

  it("sheets missing their maps, or with numbers as cell texts, are made readable; other keys are kept", () => {
    const wb = normaliseRecord(
      { id: "r", data: { sheets: [{ id: "s", name: "Sheet 1", cells: { A1: { raw: 5 }, A2: null }, frozenRows: 1 }, null, { id: "t" }] } },
      now,
    );
    expect(wb.sheets).toEqual([
      { id: "s", name: "Sheet 1", cells: { A1: { raw: "5" } }, columnNames: {}, rowNames: {}, frozenRows: 1 },
      { id: "t", cells: {}, columnNames: {}, rowNames: {} },
    ]);
  });

  it("the record's id is used, the data's id only when the record has none", () => {
    expect(normaliseRecord({ data: { id: "from-data" } }, now).id).toBe("from-data");
    expect(normaliseRecord({ id: "rec", data: { id: "from-data" } }, now).id).toBe("rec");
  });

  it.each<[string, Record<string, unknown>, string | null]>([
    ["link in data", { linkedDocId: "d1" }, "d1"],
    ["no link in data falls back to the column", {}, "col"],
    ["explicit null in data means unlinked", { linkedDocId: null }, null],
  ])("%s", (_name, data, expected) => {
    expect(normaliseRecord({ id: "r", data, linked_doc_id: "col" }, now).linkedDocId).toBe(expected);
  });

  it("loading asks for the active project's workbooks and keeps the command's order", async () => {
    const asked: unknown[] = [];
    const list = await loadWorkbooks(async (args) => {
      asked.push(args);
      return [{ id: "b", data: {} }, { id: "a", data: {} }];
    }, "p1");
    expect(asked).toEqual([{ scopeId: "p1" }]);
    expect(list.workbooks.map((w) => w.id)).toEqual(["b", "a"]);
    await loadWorkbooks(async (args) => (asked.push(args), []), null);
    expect(asked[1]).toEqual({});
    await loadWorkbooks(async (args) => (asked.push(args), []), "p1", { dataAsText: true });
    expect(asked[2]).toEqual({ scopeId: "p1", dataAsText: true });
  });

  it("a record whose data text does not parse is listed apart; the others load", async () => {
    const list = await loadWorkbooks(async () => [
      { id: "a", data: {} },
      { id: "b", title: "Ledger", data: "{oops", updated_at: "2026-01-05T00:00:00Z" },
      { id: "c", data: "{}" },
    ]);
    expect(list.workbooks.map((w) => w.id)).toEqual(["a", "c"]);
    expect(list.unreadable).toEqual([
      { id: "b", title: "Ledger", updatedAt: "2026-01-05T00:00:00Z", error: expect.any(String) },
    ]);
  });

  it("asked for as the stored text, a record whose text or stored text does not parse is listed apart", async () => {
    const list = await loadWorkbooks(
      async () => [
        { id: "a", data: "{}" },
        { id: "b", data: "{oops" },
        { id: "c", data: JSON.stringify("{oops") },
        { id: "d", data: JSON.stringify(JSON.stringify({ title: "Kept as text" })) },
      ],
      null,
      { dataAsText: true },
    );
    expect(list.workbooks.map((w) => [w.id, w.title])).toEqual([["a", "Untitled"], ["d", "Kept as text"]]);
    expect(list.unreadable.map((u) => u.id)).toEqual(["b", "c"]);
  });

  it("a failed command still rejects, so the list shown is kept", async () => {
    await expect(loadWorkbooks(async () => Promise.reject(new Error("store closed")))).rejects.toThrow("store closed");
  });
});
