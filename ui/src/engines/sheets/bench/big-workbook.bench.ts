// The Tables page's edit of A1 in its 100,000-cell workbook (the one the
// browser journeys open: a running total down 5,000 rows reads A1, so an
// edit computes 5,004 formulas again), beside HyperFormula's edit of the
// same cell, timed in alternation. The page's edit hands the engine a new
// cell map, as the page does, and reads the values the grid shows first.
import { createRequire } from "node:module";
import { HyperFormula } from "hyperformula";
import { bench } from "vitest";
import { colToLetter } from "../address";
import { WorkbookCalculation } from "../formula/recalculation";
import type { CellMap, Sheet } from "../model";
import { alternate, ms } from "./alternate";

const require = createRequire(import.meta.url);
const { bigWorkbook } = require("../../../../tests/browser/big_workbook.cjs") as {
  bigWorkbook: () => { sheets: Sheet[] };
};

const sheet = bigWorkbook().sheets[0];
const rows = 5000;
const columns = 20;
const grid: string[][] = [];
for (let r = 1; r <= rows; r++) {
  const line: string[] = [];
  for (let c = 0; c < columns; c++) line.push(sheet.cells[`${colToLetter(c)}${r}`]?.raw ?? "");
  grid.push(line);
}
const hf = HyperFormula.buildFromArray(grid, { licenseKey: "gpl-v3" });
const page = new WorkbookCalculation([sheet]);
// The values of the first lines, as the grid draws them after the edit.
const shownKeys = Array.from({ length: 80 }, (_, i) => `${colToLetter(i % columns)}${Math.floor(i / columns) + 1}`);

/** Cells whose values differ between the engines; both must compute the same sheet, or the figures mean nothing. */
function differing(): number {
  const theirs = hf.getSheetValues(0);
  let count = 0;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < columns; c++) {
      const mine = page.value(sheet.id, `${colToLetter(c)}${r + 1}`);
      const other = theirs[r]?.[c] ?? "";
      if (typeof other === "number" ? Math.abs(Number(mine) - other) > 1e-9 * Math.max(1, Math.abs(other)) : mine !== String(other)) count++;
    }
  }
  return count;
}

let cells: CellMap = sheet.cells;
let from = cells;
let n = 0;
const values = ["7", "1"];
const [pageEdit, theirs] = alternate(30, 4, [
  {
    // The new map is made as the page makes it, outside the timing.
    prepare: () => {
      from = cells;
      cells = { ...from, A1: { raw: values[n % 2] } };
    },
    run: () => {
      page.update([{ ...sheet, cells }], (next, previous) => (next === cells && previous === from ? ["A1"] : null));
      for (const key of shownKeys) page.value(sheet.id, key);
    },
  },
  { run: () => hf.setCellContents({ sheet: 0, col: 0, row: 0 }, [[Number(values[n++ % 2])]]) },
]);
console.log(`the Tables workbook (100,000 cells), after the edits: values differing between the engines: ${differing()}`);
console.log(
  `the Tables workbook (100,000 cells), the page's edit of A1 (5,004 formulas computed again), medians of 30 alternating rounds: ` +
    `lumra ${ms(pageEdit)}, HyperFormula setCellContents ${ms(theirs)} (lumra ÷ HyperFormula: ${(pageEdit / theirs).toFixed(2)}×)`,
);

// vitest bench wants a benchmark in the file; the figures above are the measurement.
bench("the Tables workbook: values of the first lines", () => {
  for (const key of shownKeys) page.value(sheet.id, key);
}, { time: 200 });
