import { afterEach, describe, expect, it, vi } from "vitest";

import { createWorkbook } from "../../../sheets";
import { sheetWith } from "../../../sheets/ops/test-sheets";
import { csvField, csvFileName, exportSheetCsv, sheetCsv, tableCsv } from "../csvExport";

describe("CSV export of the shown sheet", () => {
  it.each([
    ["plain", "plain"],
    ["Name, Age", '"Name, Age"'],
    ['say "hi"', '"say ""hi"""'],
    ["two\nlines", '"two\nlines"'],
    ["carriage\rreturn", '"carriage\rreturn"'],
    ["", ""],
    [1.5, "1.5"],
    [-0, "0"],
    [1e21, "1e+21"],
  ])("the field %j is written %j", (value, expected) => {
    expect(csvField(value)).toBe(expected);
  });

  it("writes the header line, then each row's computed values, joined by line feeds with none after the last", () => {
    const sheet = sheetWith({ A1: "Name, Age", B1: "Score", A2: "Ada", B2: "1.50", A3: "Bob", B3: "=B2*2", C3: "x" });
    expect(sheetCsv(sheet)).toBe('"Name, Age",Score,C\nAda,1.5,\nBob,3,x');
  });

  it("reads the sheet alone: a reference to another sheet is #REF!", () => {
    expect(sheetCsv(sheetWith({ A1: "v", A2: "=Other!A1" }))).toBe("v\n#REF!");
  });

  it("a sheet without cells writes nothing", () => {
    expect(sheetCsv(sheetWith({}))).toBeNull();
    expect(tableCsv({ headers: [], rows: [] })).toBeNull();
  });

  it.each([
    ["Budget", "Budget.csv"],
    ["", "data.csv"],
    ["q1/q2", "q1_q2.csv"],
  ])("a workbook titled %j downloads as %s", (title, name) => {
    expect(csvFileName(title)).toBe(name);
  });
});

describe("the download", () => {
  afterEach(() => vi.restoreAllMocks());

  it("hands a UTF-8 CSV blob to the page's download link, and nothing for an empty sheet", async () => {
    const clicks: { name: string; blob: Blob }[] = [];
    const blobs = new Map<string, Blob>();
    vi.spyOn(URL, "createObjectURL").mockImplementation((b) => {
      const url = `blob:${blobs.size}`;
      blobs.set(url, b as Blob);
      return url;
    });
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const doc = {
      body: { appendChild: () => {} },
      createElement: () => {
        const link = { href: "", download: "", rel: "", style: {}, click: () => clicks.push({ name: link.download, blob: blobs.get(link.href)! }), remove: () => {} };
        return link;
      },
    };
    vi.stubGlobal("document", doc);
    try {
      const wb = createWorkbook("Team");
      wb.sheets[0] = { ...wb.sheets[0], cells: { A1: { raw: "é" }, A2: { raw: "2" } } };
      await exportSheetCsv(wb);
      expect(clicks.map((c) => c.name)).toEqual(["Team.csv"]);
      expect(clicks[0].blob.type).toBe("text/csv;charset=utf-8");
      expect(await clicks[0].blob.text()).toBe("é\n2");
      expect(await exportSheetCsv(createWorkbook("Empty"))).toBeNull();
      expect(clicks).toHaveLength(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
