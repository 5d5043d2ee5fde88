// A small workbook that exercises what the Excel writer must get right:
// numbers, escaped and spaced text, line breaks, formulas, a reference to
// another sheet, a sparse far cell and sheet names office suites refuse.
import type { Sheet, Workbook } from "../../../engines/sheets";

function sheet(id: string, name: string, cells: Record<string, string>): Sheet {
  return { id, name, cells: Object.fromEntries(Object.entries(cells).map(([k, raw]) => [k, { raw }])), columnNames: {}, rowNames: {} };
}

export const XLSX_FIXTURE: Workbook = {
  id: "fixture",
  title: "Fixture",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
  scope_id: null,
  activeSheetId: "s1",
  sheets: [
    sheet("s1", "Numbers & text", {
      A1: "Item",
      B1: "Qty",
      C1: "Price",
      D1: "Total",
      A2: "Pens",
      B2: "3",
      C2: "1.50",
      D2: "=B2*C2",
      A3: "Ink <black>",
      B3: "2",
      C3: "0.1",
      D3: "=C3+0.2",
      A4: `"Quoted", 'single' & more`,
      B4: "-0",
      C4: "1e21",
      D4: "=SUM(D2:D3)",
      A5: "two  spaces  inside",
      B5: "007",
      C5: "1,5",
      D5: "=1/0",
      A6: "Ünïcödé 😀 中文",
      B6: "-12.25",
      C6: "0.000001",
      D6: "=ROUND(2/3,4)",
      A7: "line\nbreak",
      B7: "1.5e-7",
      A8: "bell\u0007gone",
      AB40: "far",
    }),
    sheet("s2", "Data", { A1: "41", B1: "true", C1: "=A1>5" }),
    sheet("s3", "Quarterly results & forecasts for 2026!!", { A1: "=Data!A1+1", B1: "=Nowhere!A1", A2: "" }),
    sheet("s4", "data", { A1: "second of the name" }),
    sheet("s5", "a/b:c [d]", { A1: "x" }),
    sheet("s6", "", { C3: "only" }),
  ],
};
