import { afterEach, describe, expect, it, vi } from "vitest";

import { createWorkbook } from "../../../engines/sheets";
import { sheetWith } from "../../../engines/sheets/ops/test-sheets";
import { csvField, csvFileName, exportSheetCsv, linesCsv, sheetCsv } from "../csvExport";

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
    // The empty header cell stays empty, as the grid shows it.
    expect(sheetCsv(sheet)).toBe('"Name, Age",Score,\nAda,1.5,\nBob,3,x');
  });

  it("computes references to the workbook's other sheets as the grid does", () => {
    const rates = sheetWith({ A1: "Rate", B1: "Value", A2: "eur", B2: "1.5" }, { id: "r", name: "Rates" });
    const sales = sheetWith({ A1: "Q", F6: "=SUM(B2:B3)", B2: "80", B3: "7.25" }, { id: "s", name: "Sales" });
    const summary = sheetWith({ A1: "Doubled", B1: "Total", A2: "=Rates!B2*2", B2: "=Sales!F6", C2: "=Nowhere!A1" }, { id: "t", name: "Summary" });
    expect(sheetCsv(summary, [rates, sales, summary])).toBe("Doubled,Total,\n3,87.25,#REF!");
    // Alone, a sheet still reads a reference to a sheet it cannot see as #REF!.
    expect(sheetCsv(sheetWith({ A1: "v", A2: "=Other!A1" }))).toBe("v\n#REF!");
  });

  it("a sheet without cells writes nothing", () => {
    expect(sheetCsv(sheetWith({}))).toBeNull();
    expect(linesCsv([])).toBeNull();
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
      const other = { ...wb.sheets[0], id: "other", name: "Other", cells: { A1: { raw: "41" } } };
      wb.sheets = [{ ...wb.sheets[0], cells: { A1: { raw: "é" }, A2: { raw: "=Other!A1+1" } } }, other];
      await exportSheetCsv(wb);
      expect(clicks.map((c) => c.name)).toEqual(["Team.csv"]);
      expect(clicks[0].blob.type).toBe("text/csv;charset=utf-8");
      expect(await clicks[0].blob.text()).toBe("é\n42");
      expect(await exportSheetCsv(createWorkbook("Empty"))).toBeNull();
      expect(clicks).toHaveLength(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
