// A workbook written and edited by the agent's spreadsheet tools, as
// `get_spreadsheets` answers it (the fixture is kept in step with the tools
// by their own test), read the way the tables page reads it.
import { describe, expect, it } from "vitest";
import records from "./tool-workbook.fixture.json";
import { activeSheet } from "./model";
import { normaliseRecord, type SpreadsheetRecord } from "./records";
import { extractTable } from "./ops/table";

// Every value the model gave, in the cell it named: numbers and booleans
// as their text, nulls and nested values as empty cells, nothing shifted.
const expectedCells: Record<string, string> = {
  A1: "Item", B1: "2024", C1: "true", E1: "Note", F1: "Added",
  A2: "Pens", B2: "42", C2: "1.5", D2: "false", E2: "blue", AA2: "far",
  B3: "", C3: "0", E3: "",
  C4: "-0.007",
};

describe("a workbook the tools wrote", () => {
  const record = (records as SpreadsheetRecord[])[0];
  const workbook = normaliseRecord(record, new Date("2030-01-01T00:00:00Z"));

  it("keeps the record's identity, title and times", () => {
    expect(workbook.id).toBe("record-id");
    expect(workbook.title).toBe("Tool sheet");
    expect(workbook.createdAt).toBe("2024-03-15T12:00:00+00:00");
    expect(workbook.updatedAt).toBe("2024-03-15T12:00:00+00:00");
    expect(workbook.scope_id).toBeNull();
  });

  it("opens on its one sheet with each value in its cell", () => {
    const sheet = activeSheet(workbook);
    expect(sheet?.id).toBe("sheet-id");
    expect(sheet?.name).toBe("Sheet 1");
    const raws = Object.fromEntries(Object.entries(sheet?.cells ?? {}).map(([key, cell]) => [key, cell.raw]));
    expect(raws).toEqual(expectedCells);
    expect(sheet?.columnNames).toEqual({});
    expect(sheet?.rowNames).toEqual({});
  });

  it("reads as a table with the header in row 1 and numbers as numbers", () => {
    const sheet = activeSheet(workbook)!;
    const table = extractTable(sheet, workbook.sheets);
    expect(table.headers.slice(0, 6)).toEqual(["Item", "2024", "true", "D", "Note", "Added"]);
    expect(table.rows[0].slice(0, 5)).toEqual(["Pens", 42, 1.5, "false", "blue"]);
    expect(table.rows[2].slice(0, 3)).toEqual(["", "", -0.007]);
  });
});
