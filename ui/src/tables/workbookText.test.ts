import { afterEach, describe, expect, it, vi } from "vitest";

import { createWorkbook, type CellMap, type Sheet, type Workbook } from "../engines/sheets";
import { EMPTY_HISTORY, recordChange, travel } from "./history";
import { removeCells, writeRaws } from "./model";
import { forgetSheetTexts, KEEP_TEXT_FROM, updateArgsJson, workbookJson } from "./workbookText";

afterEach(forgetSheetTexts);

function largeWorkbook(cells = KEEP_TEXT_FROM + 1000): Workbook {
  const wb = createWorkbook("Large");
  const map: CellMap = {};
  for (let i = 0; i < cells; i++) map[`A${i + 1}`] = { raw: String(i), ...(i % 7 === 0 ? { format: { bold: true } } : {}) };
  // A key a stored record may hold, kept as an own key.
  Object.defineProperty(map, "__proto__", { value: { raw: "kept" }, enumerable: true, writable: true, configurable: true });
  return { ...wb, sheets: [{ ...wb.sheets[0], cells: map }, { ...wb.sheets[0], id: "small", name: "Small", cells: { B2: { raw: "x" } } }] };
}

const onFirst = (wb: Workbook, fn: (s: Sheet) => Sheet): Workbook => ({ ...wb, sheets: wb.sheets.map((s, i) => (i === 0 ? fn(s) : s)) });

describe("the text a workbook save sends", () => {
  it("stays the whole workbook over writes, new cells, removals, undo and a map made afresh", () => {
    let wb = largeWorkbook();
    const seen: Workbook[] = [];
    const check = () => {
      expect(JSON.parse(workbookJson(wb))).toEqual(JSON.parse(JSON.stringify(wb)));
      seen.push(wb);
    };
    check();
    let history = EMPTY_HISTORY;
    const edits: ((s: Sheet) => Sheet)[] = [
      (s) => writeRaws(s, { A3: "edited" }),
      (s) => writeRaws(s, { Z9000: "new", "Q 1": "odd key" }),
      (s) => removeCells(s, ["A4", "A5", "Z9000"]),
      (s) => writeRaws(s, { A1: 'quote " and \\ and \u2028' }),
    ];
    for (const edit of edits) {
      const next = onFirst(wb, edit);
      history = recordChange(history, wb, next);
      wb = next;
      check();
      // Two writes between saves are brought in at once.
      const twice = onFirst(onFirst(wb, (s) => writeRaws(s, { A6: "one" })), (s) => writeRaws(s, { A7: "two" }));
      history = recordChange(history, wb, twice);
      wb = twice;
      check();
    }
    for (let r = travel(history, wb, "undo"); r && r.workbook; r = travel(history, wb, "undo")) {
      history = r.history;
      wb = r.workbook;
      check();
    }
    // A map that no noted write made (an import, a sort) is written afresh.
    wb = onFirst(wb, (s) => ({ ...s, cells: { ...s.cells, A2: { raw: "copied by spread" } } }));
    check();
    expect(JSON.parse(workbookJson(seen[0])).sheets[0].cells.A3.raw).toBe("2");
  });

  it("after one edit of a large sheet writes that cell's text alone", () => {
    let wb = largeWorkbook();
    workbookJson(wb);
    wb = onFirst(wb, (s) => writeRaws(s, { A10: "edited" }));
    const stringify = vi.spyOn(JSON, "stringify");
    try {
      workbookJson(wb);
      const written = stringify.mock.calls.filter(([v]) => typeof v === "object" && v !== null && "raw" in v);
      expect(written).toEqual([[{ raw: "edited" }]]);
    } finally {
      stringify.mockRestore();
    }
  });

  it("sends the call's keys that are given, the workbook under data", () => {
    const wb = largeWorkbook(10);
    const written = updateArgsJson({ id: "w", title: "T", data: wb, linkedDocId: null, linkedDocTitle: null, expectedUpdatedAt: undefined });
    expect(typeof written).toBe("string");
    const sent = JSON.parse(written as string);
    expect(sent).toEqual({ id: "w", title: "T", data: JSON.parse(JSON.stringify(wb)), linkedDocId: null, linkedDocTitle: null });
    expect("expectedUpdatedAt" in sent).toBe(false);
  });

  it("a workbook with a large sheet is sent as a Blob of the same text, its unchanged chunks' bytes reused", async () => {
    let wb = largeWorkbook();
    const args = (data: Workbook) => ({ id: data.id, title: data.title, data, linkedDocId: null, linkedDocTitle: null, expectedUpdatedAt: "T1" });
    const first = updateArgsJson(args(wb));
    expect(first).toBeInstanceOf(Blob);
    expect(JSON.parse(await (first as Blob).text())).toEqual(JSON.parse(JSON.stringify(args(wb))));
    wb = onFirst(wb, (s) => writeRaws(s, { A2: "changed" }));
    const encode = vi.spyOn(TextEncoder.prototype, "encode");
    try {
      const second = updateArgsJson(args(wb));
      // Only the changed chunk is encoded again, beside the small texts around the cells.
      const large = encode.mock.calls.filter(([text]) => (text?.length ?? 0) > 1000);
      expect(large).toHaveLength(1);
      expect(JSON.parse(await (second as Blob).text())).toEqual(JSON.parse(JSON.stringify(args(wb))));
    } finally {
      encode.mockRestore();
    }
  });
});
