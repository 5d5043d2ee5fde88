import { describe, expect, it } from "vitest";

import { MAX_UPLOAD_BYTES, UPLOAD_TOO_LARGE } from "../../../files/uploadFlow";
import { createWorkbook, type Workbook } from "../../../engines/sheets";
import { raws, sheetWith } from "../../../engines/sheets/ops/test-sheets";
import { MAX_COLS, MAX_ROWS } from "../../model";
import { cellsFromRows, parseCsv, TOO_MANY_COLUMNS, TOO_MANY_ROWS } from "../csv";
import { CSV_TOO_MANY_CELLS, CSV_TOO_MANY_ROWS, MAX_CSV_CELLS, MAX_CSV_ROWS } from "../csvCells";
import { csvImportTitle, isCsvFile, readCsvFile, withImportedCells, workbookFromCsv, type CsvFile } from "../csvImport";

const file = (text: string, name = "data.csv"): CsvFile => new File([text], name, { type: "text/csv" });

async function importedRaws(text: string) {
  const read = await readCsvFile(file(text));
  if (!read.ok) throw new Error(read.error);
  return read.cells && Object.fromEntries(Object.entries(read.cells).map(([k, c]) => [k, c.raw]));
}

describe("reading a CSV file into cells", () => {
  it.each([
    ["a quoted field keeps its comma", 'Name,Team\nAda,"a, b"\n', { A1: "Name", B1: "Team", A2: "Ada", B2: "a, b" }],
    ["doubled quotes and a line break inside quotes", '"say ""hi""","two\nlines"', { A1: 'say "hi"', B1: "two\nlines" }],
    ["the delimiter is detected", "a;b;c\n1;2;3", { A1: "a", B1: "b", C1: "c", A2: "1", B2: "2", C2: "3" }],
    ["tabs too", "x\ty\n1\t2", { A1: "x", B1: "y", A2: "1", B2: "2" }],
    ["an empty line, or the line feed at the end, does not spoil the guess", "x;y\n\n1;2\n", { A1: "x", B1: "y", A3: "1", B3: "2" }],
    ["empty fields and lines leave gaps, not shifts", "a,,c\n\n,e", { A1: "a", C1: "c", B3: "e" }],
    ["texts are kept as written, spaces included", " 1.50 , =SUM(A1)", { A1: " 1.50 ", B1: " =SUM(A1)" }],
    ["a byte order mark is not part of the first field", "\ufeffName,Age\nAl,3", { A1: "Name", B1: "Age", A2: "Al", B2: "3" }],
    ["one column needs no delimiter", "alpha\nbeta\n", { A1: "alpha", A2: "beta" }],
    ["Windows line ends leave no carriage return in a quoted line break", 'a,"two\r\nlines"\r\nb,"old\rMac"\r\n', { A1: "a", B1: "two\nlines", A2: "b", B2: "old\nMac" }],
  ])("%s", async (_name, text, expected) => {
    expect(await importedRaws(text)).toEqual(expected);
  });

  it("a file without any text imports nothing", async () => {
    for (const text of ["", "\n\n", ",,\n,"]) expect(await importedRaws(text)).toBeNull();
  });

  it("refuses a quote never closed, which would swallow the rest of the file into one cell", async () => {
    const read = await readCsvFile(file('a,b\n"open,c\nd,e\n'));
    expect(read.ok).toBe(false);
    expect(!read.ok && read.error).toMatch(/quote/i);
  });

  it("refuses a file larger than an upload may be, without reading it", async () => {
    const unread = () => Promise.reject(new Error("read"));
    const big = { name: "big.csv", type: "", size: MAX_UPLOAD_BYTES + 1, arrayBuffer: unread, text: unread } as unknown as CsvFile;
    expect(await readCsvFile(big)).toEqual({ ok: false, error: UPLOAD_TOO_LARGE });
  });

  it("refuses rows or columns past the sheet's last instead of cutting them off", () => {
    const row: string[] = [];
    expect(cellsFromRows(Array(MAX_ROWS + 1).fill(row))).toEqual({ ok: false, error: TOO_MANY_ROWS });
    expect(cellsFromRows(Array(MAX_ROWS).fill(row)).ok).toBe(true);
    expect(cellsFromRows([["a"], Array(MAX_COLS + 1).fill("x")])).toEqual({ ok: false, error: TOO_MANY_COLUMNS });
    const widest = cellsFromRows([Array(MAX_COLS).fill("x")]);
    expect(widest.ok && widest.cells.XFD1).toEqual({ raw: "x" });
  });

  it.each([
    ["rows", `${"x\n".repeat(MAX_CSV_ROWS)}x\n`, CSV_TOO_MANY_ROWS, /100,000 rows/],
    ["filled cells", `${"a,b,c,d,e,f\n".repeat(MAX_CSV_CELLS / 6)}g\n`, CSV_TOO_MANY_CELLS, /300,000 filled cells/],
  ])("refuses a file with more %s than a sheet imports, naming the bound", async (_what, text, error, named) => {
    expect(await readCsvFile(file(text))).toEqual({ ok: false, error });
    expect(error).toMatch(named);
  });

  it("takes a file right at the bounds", async () => {
    // The line feed a file ends with and blank lines after the last row bring no row in.
    const rows = await readCsvFile(file("x\n".repeat(MAX_CSV_ROWS) + "\n\n"));
    expect(rows.ok && Object.keys(rows.cells!).length).toBe(MAX_CSV_ROWS);
    const cells = await readCsvFile(file("a,b,c,d,e,f\n".repeat(MAX_CSV_CELLS / 6)));
    expect(cells.ok && Object.keys(cells.cells!).length).toBe(MAX_CSV_CELLS);
  });

  it("stops reading at the bound: what lies past it is never parsed", async () => {
    // Read to the end, the unclosed quote at the end would be the error.
    expect(await readCsvFile(file(`${"x\n".repeat(MAX_CSV_ROWS + 10)}"never closed`))).toEqual({ ok: false, error: CSV_TOO_MANY_ROWS });
  });

  it("the parser reports the unclosed quote with its row", () => {
    expect(parseCsv("ok\n\"never closed")).toEqual({ ok: false, error: expect.stringMatching(/row 2/) });
  });
});

describe("which files import and how they are named", () => {
  it.each([
    [{ name: "a.csv", type: "" }, true],
    [{ name: "A.CSV", type: "" }, true],
    [{ name: "report", type: "text/csv" }, true],
    [{ name: "notes.txt", type: "text/plain" }, false],
    [{ name: "table.csv.xlsx", type: "" }, false],
  ])("%j imports: %s", (f, expected) => {
    expect(isCsvFile(f)).toBe(expected);
  });

  it.each([
    ["Q1 Sales.CSV", "Q1 Sales"],
    ["budget.csv", "budget"],
    ["data.csv.csv", "data.csv"],
    ["export.tsv", "export.tsv"],
    ["my_data-2024.csv", "my_data-2024"],
  ])("%s is titled %s", (name, title) => {
    expect(csvImportTitle(name)).toBe(title);
    expect(workbookFromCsv(name, {}).title).toBe(title);
  });
});

describe("where the cells go", () => {
  const merges = [{ start: { col: 0, row: 0 }, end: { col: 1, row: 0 } }];
  const rules = [{ id: "r", range: "A1:A9", operator: ">", value: "1", fill: "#ff0" }];
  const open = (): Workbook => {
    const wb = createWorkbook("Open", new Date("2026-01-01T00:00:00Z"));
    const shown = sheetWith({ A1: "old", C3: "gone" }, { id: "shown", name: "Shown", mergedCells: merges, conditionalFormats: rules, frozenRows: 1 });
    const other = sheetWith({ A1: "kept" }, { id: "other", name: "Other" });
    return { ...wb, sheets: [other, shown], activeSheetId: "shown" };
  };

  it("replaces only the shown sheet's cells: its merges, rules and frozen rows stay, other sheets too", () => {
    const before = open();
    const after = withImportedCells(before, { B2: { raw: "new" } }, "2026-02-02T00:00:00.000Z");
    const shown = after.sheets[1];
    expect(raws(shown)).toEqual({ B2: "new" });
    expect(shown.mergedCells).toBe(merges);
    expect(shown.conditionalFormats).toBe(rules);
    expect(shown.frozenRows).toBe(1);
    expect(shown.name).toBe("Shown");
    expect(after.sheets[0]).toBe(before.sheets[0]);
    expect(after.updatedAt).toBe("2026-02-02T00:00:00.000Z");
    expect(raws(before.sheets[1])).toEqual({ A1: "old", C3: "gone" });
  });

  it("a new workbook holds the cells in its first sheet", () => {
    const wb = workbookFromCsv("Q1 Sales.CSV", { A1: { raw: "x" } });
    expect(wb.sheets).toHaveLength(1);
    expect(raws(wb.sheets[0])).toEqual({ A1: "x" });
    expect(wb.activeSheetId).toBe(wb.sheets[0].id);
  });
});
