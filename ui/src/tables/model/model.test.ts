import { describe, expect, it } from "vitest";

import { cellKey, createWorkbook, WorkbookCalculation, type Sheet, type Workbook } from "../../engines/sheets";
import { sheetWith, raws } from "../../engines/sheets/ops/test-sheets";
import { changedKeys } from "../cellDiff";
import { EMPTY_HISTORY, forgetWorkbook, recordChange, renameInHistory, travel, UNDO_LIMIT, type History } from "../history";
import {
  applySortList,
  chatContext,
  findNext,
  formatControl,
  functionSuggestions,
  gridBounds,
  INITIAL_TOOLBAR,
  nextSortList,
  parseClipboardText,
  planFill,
  planPaste,
  replaceAll,
  selectionRect,
  sheetStats,
  nextSheetStats,
  removeCells,
  stepRef,
  summarise,
  toolbarFromFormat,
  validationsFromRows,
  visibleRows,
  type ValidationRow,
  applyFormat,
  writeRaws,
  copyCells,
  clipboardText,
  deleteMessage,
  sheetCountLabel,
} from ".";

const ref = (key: string) => {
  const m = /^([A-Z]+)(\d+)$/.exec(key)!;
  let col = 0;
  for (const ch of m[1]) col = col * 26 + ch.charCodeAt(0) - 64;
  return { col: col - 1, row: Number(m[2]) - 1 };
};

describe("grid bounds", () => {
  it.each<[string, Record<string, string>, { rows: number; cols: number; maxRows: number; maxCols: number }]>([
    ["an empty sheet", {}, { rows: 30, cols: 13, maxRows: 100, maxCols: 26 }],
    ["a cell at C5", { C5: "x" }, { rows: 30, cols: 13, maxRows: 100, maxCols: 26 }],
    ["a cell at Z100", { Z100: "x" }, { rows: 100, cols: 26, maxRows: 100, maxCols: 26 }],
    ["a 500-row import", { A1: "h", A500: "x" }, { rows: 500, cols: 13, maxRows: 500, maxCols: 26 }],
    ["a cell at AD7", { AD7: "x" }, { rows: 30, cols: 30, maxRows: 100, maxCols: 30 }],
    ["a key past XFD1048576 is not a line", { A1: "x", XFE1: "y", A1048577: "z" }, { rows: 30, cols: 13, maxRows: 100, maxCols: 26 }],
    ["the last cell of the largest sheet", { XFD1048576: "x" }, { rows: 1048576, cols: 16384, maxRows: 1048576, maxCols: 16384 }],
  ])("%s", (_, cells, expected) => {
    expect(gridBounds(sheetWith(cells).cells)).toEqual(expected);
  });

  it("one pass counts the filled cells and reads every form of key", () => {
    const cells = { A1: { raw: "x" }, B2: { raw: "" }, c40: { raw: "y" }, $D$7: { raw: "z" }, A0: { raw: "w" }, "not a key": { raw: "v" } };
    expect(sheetStats(cells)).toEqual({ row: 39, col: 3, filled: 5 });
  });

  it("arrow keys stop at the used extent of a large sheet, and at Z/100 inside it", () => {
    const small = gridBounds({});
    expect(stepRef(ref("Z100"), 1, 1, small)).toEqual(ref("Z100"));
    const big = gridBounds(sheetWith({ A500: "x" }).cells);
    expect(stepRef(ref("A499"), 0, 1, big)).toEqual(ref("A500"));
    expect(stepRef(ref("A500"), 0, 1, big)).toEqual(ref("A500"));
    expect(stepRef(ref("A1"), -1, -1, big)).toEqual(ref("A1"));
  });
});

describe("clipboard", () => {
  it("copy B2:C3, paste at E5 writes four texts and ends at F6", () => {
    const sheet = sheetWith({ B2: "1", C2: "2", B3: "3", C3: "=B2" });
    const rows = copyCells(sheet, selectionRect(ref("B2"), ref("C3"))).map((r) => r.map((c) => c.raw));
    const plan = planPaste(rows, ref("E5"), gridBounds(sheet.cells));
    expect(plan.writes).toEqual({ E5: "1", F5: "2", E6: "3", F6: "=B2" });
    expect(cellKey(plan.last)).toBe("F6");
  });

  it("paste at Y99 of a 3 × 3 clipboard writes only Y99, Z99, Y100, Z100", () => {
    const rows = [["a", "b", "c"], ["d", "e", "f"], ["g", "h", "i"]];
    const plan = planPaste(rows, ref("Y99"), gridBounds({}));
    expect(plan.writes).toEqual({ Y99: "a", Z99: "b", Y100: "d", Z100: "e" });
    expect(cellKey(plan.last)).toBe("Z100");
  });

  it("paste reaches past Z/100 on a sheet whose cells already do", () => {
    const bounds = gridBounds(sheetWith({ AB300: "x" }).cells);
    expect(planPaste([["a", "b", "c"]], ref("AA300"), bounds).writes).toEqual({ AA300: "a", AB300: "b" });
  });

  it("system text: a final line feed starts no line; a short line leaves cells as they are", () => {
    expect(parseClipboardText("a\tb\nc\td\n")).toEqual([["a", "b"], ["c", "d"]]);
    const plan = planPaste(parseClipboardText("a\tb\nc\n"), ref("A1"), gridBounds({}));
    expect(plan.writes).toEqual({ A1: "a", B1: "b", A2: "c" });
  });

  it("copied cells travel as tab and line-feed text", () => {
    const sheet = sheetWith({ A1: "x", B2: "y" });
    expect(clipboardText(copyCells(sheet, selectionRect(ref("A1"), ref("B2"))))).toBe("x\t\n\ty");
  });

  it("clearing A1:C1 keeps each cell's format", () => {
    const sheet: Sheet = { ...sheetWith({ A1: "1" }), cells: { A1: { raw: "1", format: { bold: true } }, B1: { raw: "2", format: { italic: true } } } };
    const out = writeRaws(sheet, { A1: "", B1: "", C1: "" });
    expect(out.cells).toEqual({ A1: { raw: "", format: { bold: true } }, B1: { raw: "", format: { italic: true } }, C1: { raw: "" } });
  });
});

describe("fill handle", () => {
  it.each<[string, Record<string, string>, string, string | null, string, Record<string, string>]>([
    ["down from 1, 2 to A5", { A1: "1", A2: "2" }, "A1", "A2", "A5", { A3: "3", A4: "4", A5: "5" }],
    ["up from 1, 2 writes 3 just above", { A5: "1", A6: "2" }, "A5", "A6", "A3", { A4: "3", A3: "4" }],
    ["right from a single cell", { B2: "x" }, "B2", null, "D2", { C2: "x", D2: "x" }],
    ["a target inside the lines fills nothing", { A1: "1", B1: "2" }, "A1", "B1", "B1", {}],
    ["a formula filled down follows its rows", { D2: "=B2*C2" }, "D2", null, "D4", { D3: "=B3*C3", D4: "=B4*C4" }],
    ["a formula filled up keeps $ parts", { D5: "=B5*$C$1" }, "D5", null, "D3", { D4: "=B4*$C$1", D3: "=B3*$C$1" }],
    ["a formula filled right follows its columns", { A3: "=SUM(A1:A2)" }, "A3", null, "C3", { B3: "=SUM(B1:B2)", C3: "=SUM(C1:C2)" }],
    [
      "a formula in a repeated pattern moves by its own distance",
      { A1: "x", A2: "=A1&B2" },
      "A1",
      "A2",
      "A5",
      { A3: "x", A4: "=A3&B4", A5: "x" },
    ],
    ["a formula moved off the sheet names no cell", { B2: "=A1" }, "B2", null, "B1", { B1: "=#REF!" }],
  ])("%s", (_, cells, a, b, target, expected) => {
    const sheet = sheetWith(cells);
    expect(planFill(sheet, selectionRect(ref(a), b ? ref(b) : null), ref(target), gridBounds(sheet.cells))).toEqual(expected);
  });
});

describe("format toolbar", () => {
  it("B over A1:B1 makes both bold even if B1 was bold; again makes both not bold", () => {
    let sheet: Sheet = { ...sheetWith({}), cells: { B1: { raw: "b", format: { bold: true } } } };
    let state = toolbarFromFormat(undefined);
    let step = formatControl(state, "bold");
    sheet = applyFormat(sheet, ["A1", "B1"], step.patch);
    expect([sheet.cells.A1.format?.bold, sheet.cells.B1.format?.bold]).toEqual([true, true]);
    state = step.state;
    step = formatControl(state, "bold");
    sheet = applyFormat(sheet, ["A1", "B1"], step.patch);
    expect([sheet.cells.A1.format?.bold, sheet.cells.B1.format?.bold, sheet.cells.B1.raw]).toEqual([false, false, "b"]);
  });

  it.each<[string, Parameters<typeof formatControl>[1], object]>([
    ["font up from no size writes 14", "fontUp", { fontSize: 14 }],
    ["font down from 13 writes 12", "fontDown", { fontSize: 12 }],
    ["borders on an unbordered cell set all four", "border", { border: { top: true, right: true, bottom: true, left: true } }],
    ["centre", { align: "center" }, { align: "center" }],
  ])("%s", (_, control, patch) => {
    expect(formatControl(INITIAL_TOOLBAR, control).patch).toEqual(patch);
  });

  it("font size stays within 8 to 48; a bordered cell's border button writes an empty border", () => {
    expect(formatControl({ ...INITIAL_TOOLBAR, fontSize: 48 }, "fontUp").patch).toEqual({ fontSize: 48 });
    expect(formatControl({ ...INITIAL_TOOLBAR, fontSize: 8 }, "fontDown").patch).toEqual({ fontSize: 8 });
    const state = toolbarFromFormat({ border: { left: true } });
    expect(state.border).toBe(true);
    expect(formatControl(state, "border").patch).toEqual({ border: {} });
  });
});

describe("find and replace", () => {
  const values = (cells: Record<string, string>) => (k: string) => cells[k] ?? "";

  it("find 1 over A1 1, B1 x, A2 10 goes A1, A2, A1", () => {
    const cells = { A1: "1", B1: "x", A2: "10" };
    const sheet = sheetWith(cells);
    let at = findNext(sheet.cells, values(cells), "1", null);
    const seen = [];
    for (let i = 0; i < 3; i++) {
      seen.push(cellKey(at!));
      at = findNext(sheet.cells, values(cells), "1", at);
    }
    expect(seen).toEqual(["A1", "A2", "A1"]);
  });

  it("orders by row, then column, also past column 1000", () => {
    const cells = { ALM1: "k", A2: "k", B1: "k" };
    const sheet = sheetWith(cells);
    const order = [];
    let at = null;
    for (let i = 0; i < 3; i++) {
      at = findNext(sheet.cells, values(cells), "K", at);
      order.push(cellKey(at!));
    }
    expect(order).toEqual(["B1", "ALM1", "A2"]);
  });

  it("an empty find text finds nothing; replace all skips formulas, matches case", () => {
    expect(findNext({ A1: { raw: "x" } }, () => "x", "", null)).toBeNull();
    const sheet = replaceAll(sheetWith({ A1: "=A1", A2: "A", A3: "banana" }), "a", "b");
    expect(raws(sheet)).toEqual({ A1: "=A1", A2: "A", A3: "bbnbnb" });
  });

  it.each<[string, string[]]>([
    ["=su", ["SUM", "SUMIF", "SUMIFS", "SUBSTITUTE"]],
    ["=CO", ["COUNT", "COUNTA", "COUNTIF", "COUNTIFS", "CONCAT", "CONCATENATE"]],
    ["su", []],
  ])("suggestions for %s", (text, names) => {
    expect(functionSuggestions(text)).toEqual(names);
  });

  it("at most ten suggestions after a bare =", () => {
    expect(functionSuggestions("=")).toHaveLength(10);
  });
});

describe("sort and filter", () => {
  it.each<[string, Parameters<typeof nextSortList>[0], number, boolean, Parameters<typeof nextSortList>[0]]>([
    ["a first click sorts ascending", [], 1, false, [{ col: 1, direction: "asc" }]],
    ["a second click flips the ascending primary", [{ col: 1, direction: "asc" }], 1, false, [{ col: 1, direction: "desc" }]],
    ["a click on a descending primary sorts ascending", [{ col: 1, direction: "desc" }], 1, false, [{ col: 1, direction: "asc" }]],
    ["shift appends", [{ col: 1, direction: "asc" }], 2, true, [{ col: 1, direction: "asc" }, { col: 2, direction: "asc" }]],
    ["shift flips a listed column", [{ col: 1, direction: "asc" }, { col: 2, direction: "asc" }], 2, true, [{ col: 1, direction: "asc" }, { col: 2, direction: "desc" }]],
  ])("%s", (_, list, col, shift, expected) => {
    expect(nextSortList(list, col, shift)).toEqual(expected);
  });

  it("the first key decides, the later ones break ties", () => {
    const sheet = sheetWith({ A1: "k", B1: "v", A2: "b", B2: "2", A3: "a", B3: "9", A4: "b", B4: "1" });
    const out = applySortList(sheet, [{ col: 0, direction: "asc" }, { col: 1, direction: "asc" }]);
    expect(["A2", "B2", "A3", "B3", "A4", "B4"].map((k) => out.cells[k]?.raw)).toEqual(["a", "9", "b", "1", "b", "2"]);
  });

  it("filters hide rows whose value lacks the text, ignoring case, row 0 included", () => {
    const cells: Record<string, string> = { A1: "Name", A2: "apple", A3: "Banana", A4: "grape" };
    const valueAt = (c: number, r: number) => cells[cellKey({ col: c, row: r })] ?? "";
    expect(visibleRows(5, { 0: "AP" }, valueAt)).toEqual([1, 3]);
    expect(visibleRows(3, { 0: "" }, valueAt)).toEqual([0, 1, 2]);
  });
});

describe("status bar and rules", () => {
  it("2, empty, abc and 3 sum to 5 with mean 2.50; no numbers, no summary", () => {
    expect(summarise(["2", "", "abc", "3"])).toEqual({ sum: "5", avg: "2.50" });
    expect(summarise(["", "x"])).toBeNull();
  });

  it("a list validation over A1:A3 is stored per cell; later rows win", () => {
    const rules = validationsFromRows([
      { range: "a1:a3", type: "list", list: "x, y, ", min: "", max: "" },
      { range: "A3", type: "number", list: "", min: "1", max: "" },
      { range: " ", type: "list", list: "z", min: "", max: "" },
    ]);
    expect(rules).toEqual({
      ok: true,
      validations: { A1: { type: "list", list: ["x", "y"] }, A2: { type: "list", list: ["x", "y"] }, A3: { type: "number", min: 1 } },
    });
  });

  it.each<[string, Partial<ValidationRow>[], string]>([
    ["a range over 100,000 cells", [{ range: "A1:Z4000", type: "list" }], "A1:Z4000 holds 104,000 cells; a validation can cover at most 100,000."],
    ["a whole column of a large sheet", [{ range: "A1:A1048576", type: "list" }], "A1:A1048576 holds 1,048,576 cells; a validation can cover at most 100,000."],
    ["ranges that together pass the bound", [{ range: "A1:A60000" }, { range: "B1:B60000" }], "Validations can cover at most 100,000 cells in all."],
    ["a minimum that is no number", [{ range: "a1:a3", type: "number", min: "ten" }], 'Minimum "ten" for A1:A3 is not a number.'],
    ["a maximum that is no number", [{ range: "B2", type: "whole", min: "1", max: "1,5" }], 'Maximum "1,5" for B2 is not a number.'],
  ])("refuses %s with a message", (_, rows, error) => {
    const full = rows.map((r) => ({ range: "", type: "list" as const, list: "", min: "", max: "", ...r }));
    expect(validationsFromRows(full)).toEqual({ ok: false, error });
  });
});

describe("library texts", () => {
  it.each([
    [1, "1 sheet"],
    [2, "2 sheets"],
  ])("%i → %s", (n, text) => expect(sheetCountLabel(n)).toBe(text));

  it("a delete asks about the trimmed title or Untitled spreadsheet", () => {
    expect(deleteMessage("  Q3 ")).toBe('"Q3" will be permanently deleted. This cannot be undone.');
    expect(deleteMessage("")).toBe('"Untitled spreadsheet" will be permanently deleted. This cannot be undone.');
  });

  it("side-chat context lists header-labelled rows", () => {
    const wb = createWorkbook("Sales");
    wb.sheets[0] = { ...wb.sheets[0], cells: sheetWith({ A1: "Region", B1: "Total", A2: "North", B2: "5" }).cells };
    const text = chatContext(wb);
    expect(text).toContain(`[Context: User is viewing spreadsheet "Sales" (id: ${wb.id}). Sheet: Sheet 1.`);
    expect(text).toContain(`spreadsheet_id "${wb.id}". Data preview:\nRegion: North, 5]\n\n`);
    expect(chatContext(null)).toBe("");
  });
});

describe("undo history", () => {
  const edit = (wb: Workbook, key: string, raw: string): Workbook => ({
    ...wb,
    sheets: wb.sheets.map((s, i) => (i === 0 ? writeRaws(s, { [key]: raw }) : s)),
  });

  function run(start: Workbook, changes: number): { history: History; states: Workbook[] } {
    let history = EMPTY_HISTORY;
    const states = [start];
    for (let i = 0; i < changes; i++) {
      const next = edit(states[states.length - 1], "A1", String(i + 1));
      history = recordChange(history, states[states.length - 1], next);
      states.push(next);
    }
    return { history, states };
  }

  it("ten changes, ten undos step back; an eleventh does nothing; redo returns; a new change clears redo", () => {
    const { history, states } = run(createWorkbook(), 10);
    let h = history;
    let current: Workbook | null = states[10];
    for (let i = 9; i >= 0; i--) {
      const r: ReturnType<typeof travel> = travel(h, current, "undo");
      h = r!.history;
      current = r!.workbook;
      expect(current).toEqual(states[i]);
    }
    expect(travel(h, current, "undo")).toBeNull();
    const again = travel(h, current, "redo")!;
    expect(again.workbook).toEqual(states[1]);
    const changed = recordChange(again.history, again.workbook, edit(again.workbook!, "B1", "x"));
    expect(changed.redo).toEqual([]);
  });

  it("after 101 changes only the last 100 undo", () => {
    const { history, states } = run(createWorkbook(), UNDO_LIMIT + 1);
    let h = history;
    let current: Workbook | null = states[UNDO_LIMIT + 1];
    let n = 0;
    for (let r: ReturnType<typeof travel> = travel(h, current, "undo"); r; r = travel(h, current, "undo")) {
      h = r.history;
      current = r.workbook;
      n++;
    }
    expect(n).toBe(UNDO_LIMIT);
    expect(current).toEqual(states[1]);
  });

  it("a step keeps the changed cells, not the whole cell map", () => {
    const big = createWorkbook();
    const cells: Record<string, { raw: string }> = {};
    for (let i = 1; i <= 5000; i++) cells[`A${i}`] = { raw: String(i) };
    big.sheets[0] = { ...big.sheets[0], cells };
    const h = recordChange(EMPTY_HISTORY, big, edit(big, "A7", "x"));
    const step = h.undo[0];
    expect(step.kind).toBe("delta");
    if (step.kind === "delta") expect(step.cells[big.sheets[0].id]).toEqual({ patch: { A7: { raw: "7" } } });
  });

  it("a resize drag is one step: changes with the same join key replace the later state", () => {
    const wb = createWorkbook();
    const widths = [120, 140, 160].map((w) => ({ ...wb, sheets: [{ ...wb.sheets[0], columnWidths: { "0": w } }] }));
    let h = recordChange(EMPTY_HISTORY, wb, widths[0], "resize:col:0");
    h = recordChange(h, widths[0], widths[1], "resize:col:0");
    h = recordChange(h, widths[1], widths[2], "resize:col:0");
    expect(h.undo).toHaveLength(1);
    expect(travel(h, widths[2], "undo")!.workbook).toEqual(wb);
    const afterEdit = recordChange(h, widths[2], edit(widths[2], "A1", "1"));
    expect(recordChange(afterEdit, edit(widths[2], "A1", "1"), widths[2], "resize:col:0").undo).toHaveLength(3);
  });

  it("close A, open B, undo: A's last state is open again", () => {
    const a = edit(createWorkbook("A"), "A1", "a");
    const b = createWorkbook("B");
    let h = recordChange(EMPTY_HISTORY, a, null); // closing A
    h = recordChange(h, null, b); // opening B keeps nothing
    const r = travel(h, b, "undo")!;
    expect(r.workbook).toEqual(a);
    expect(travel(r.history, r.workbook, "redo")!.workbook).toEqual(b);
  });

  it("a deleted workbook's states leave both stacks; the others still undo step by step", () => {
    const a0 = createWorkbook("A");
    const a1 = edit(a0, "A1", "a1");
    const a2 = edit(a1, "A1", "a2");
    const d0 = createWorkbook("D");
    const d1 = edit(d0, "A1", "d1");
    const b0 = createWorkbook("B");
    let h = recordChange(EMPTY_HISTORY, a0, a1);
    h = recordChange(h, a1, a2);
    h = recordChange(h, a2, null); // close A
    h = recordChange(h, null, d0); // open D
    h = recordChange(h, d0, d1);
    h = recordChange(h, d1, null); // close D
    h = recordChange(h, null, b0); // open B
    // One undo into D and back, so D is on the redo stack too.
    const back = travel(h, b0, "undo")!;
    expect(back.workbook).toEqual(d1);
    h = travel(back.history, back.workbook, "redo")!.history;
    const undone = travel(travel(h, b0, "undo")!.history, d1, "undo")!;
    const forgotten = forgetWorkbook(undone.history, [d0.id]);
    expect([...forgotten.undo, ...forgotten.redo].some((step) => step.workbook?.id === d0.id)).toBe(false);
    // From B with D forgotten: A's last state, then its earlier ones.
    h = forgetWorkbook(h, [d0.id]);
    const seen: (Workbook | null)[] = [];
    let current: Workbook | null = b0;
    for (let r = travel(h, current, "undo"); r; r = travel(h, current, "undo")) {
      h = r.history;
      current = r.workbook;
      seen.push(current);
    }
    expect(seen).toEqual([a2, a1, a0]);
  });

  it("a created record's id replaces the old one in kept states", () => {
    const wb = createWorkbook();
    const next = edit(wb, "A1", "1");
    const h = renameInHistory(recordChange(EMPTY_HISTORY, wb, next), wb.id, "rec-1");
    const r = travel(h, { ...next, id: "rec-1" }, "undo")!;
    expect(r.workbook?.id).toBe("rec-1");
    expect(r.workbook?.sheets[0].cells).toEqual({});
  });
});

describe("changes known by their keys", () => {
  const base = () => sheetWith({ A1: "1", A2: "=A1*2", B5: "x", C3: "" });

  it.each<[string, (s: Sheet) => Sheet]>([
    ["a write into a present cell", (s) => writeRaws(s, { A1: "5" })],
    ["a write past the extent", (s) => writeRaws(s, { AC900: "far" })],
    ["emptying a cell", (s) => writeRaws(s, { B5: "" })],
    ["a removal at the extent", (s) => removeCells(s, ["B5"])],
    ["a format on a new cell", (s) => applyFormat(s, ["D9"], { bold: true })],
  ])("%s: the counts, the undo patch and the values match a full look", (_, edit) => {
    const before = base();
    const after = edit(before);
    expect(nextSheetStats(after.cells, before.cells, sheetStats(before.cells))).toEqual(sheetStats(after.cells));

    const wb = (s: Sheet): Workbook => ({ ...createWorkbook(), id: "w", sheets: [s], activeSheetId: s.id });
    const hinted = recordChange(EMPTY_HISTORY, wb(before), wb(after));
    const restored = travel(hinted, wb(after), "undo")!.workbook!;
    expect(restored.sheets[0].cells).toEqual(before.cells);

    const full = new WorkbookCalculation([before]);
    full.update([after]);
    const quick = new WorkbookCalculation([before]);
    quick.update([after], changedKeys);
    expect(quick.values("s1")).toEqual(full.values("s1"));
    for (const key of Object.keys(after.cells)) expect(quick.value("s1", key)).toBe(new WorkbookCalculation([after]).value("s1", key));
  });

  it("a map not made by a noted write is compared whole", () => {
    const before = base();
    const after = { ...before, cells: { ...before.cells, A1: { raw: "9" } } };
    expect(changedKeys(after.cells, before.cells)).toBeNull();
    expect(nextSheetStats(after.cells, before.cells, sheetStats(before.cells))).toEqual(sheetStats(after.cells));
  });
});

describe("noted writes", () => {
  it("a note names only the map it was made from", () => {
    const a = sheetWith({ A1: "1" });
    const b = writeRaws(a, { A1: "2" });
    const c = writeRaws(b, { A2: "3" });
    expect(changedKeys(c.cells, b.cells)).toEqual(["A2"]);
    expect(changedKeys(c.cells, a.cells)).toBeNull();
    expect(changedKeys(b.cells, a.cells)).toEqual(["A1"]);
  });
});
