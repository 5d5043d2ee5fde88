// This engine against HyperFormula on the same generated sheets of 10,000
// and 100,000 cells: a full recalculation, and three kinds of edit after
// which only what the edit reaches is computed again. Run: npm run bench:sheets.
import { HyperFormula } from "hyperformula";
import { bench, describe } from "vitest";
import { colToLetter, parseCellKey } from "../address";
import { computeSheet } from "../formula/engine";
import { WorkbookCalculation } from "../formula/recalculation";
import type { Sheet } from "../model";
import { generatedCells, generatedGrid } from "./generated-sheet";

const options = { licenseKey: "gpl-v3" };

/** Cells whose values differ between the engines; both must compute the same sheet, or the figures mean nothing. */
function differing(values: (key: string) => string, hf: HyperFormula, rows: number, columns: number): number {
  const theirs = hf.getSheetValues(0);
  let count = 0;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < columns; c++) {
      const mine = Number(values(`${colToLetter(c)}${r + 1}`));
      const other = Number(theirs[r]?.[c] ?? 0);
      if (Math.abs(mine - other) > 1e-6 * Math.max(1, Math.abs(other))) count++;
    }
  }
  return count;
}

// Edits measured: a cell no formula reads, an input that thousands of
// formulas read (criteria, lookups and range sums over column B), and the
// start of a running total that runs down the whole sheet (column S).
const EDITS: [name: string, key: string, values: [string, string]][] = [
  ["an edit no formula reads", "Z1", ["5", "6"]],
  ["an edit of an input many formulas read", "B1", ["3", "12"]],
  ["a chained edit", "S1", ["1", "0"]],
];

for (const rows of [400, 4000]) {
  const cellCount = rows * 25;
  const cells = generatedCells(rows);
  const grid = generatedGrid(rows);
  const hf = HyperFormula.buildFromArray(grid, options);
  const sheet: Sheet = { id: "s", name: "Sheet1", cells, columnNames: {}, rowNames: {} };
  const calc = new WorkbookCalculation([sheet]);
  const full = computeSheet(cells);
  console.log(`${cellCount} cells, full pass: values differing between the engines: ${differing((k) => full[k].value, hf, rows, 25)}`);

  // Apply every edit once to both and compare again.
  for (const [, key, [value]] of EDITS) {
    const ref = parseCellKey(key)!;
    calc.setCells("s", { [key]: value });
    hf.setCellContents({ sheet: 0, col: ref.col, row: ref.row }, [[Number(value)]]);
  }
  console.log(`${cellCount} cells, after the edits: values differing between the engines: ${differing((k) => calc.value("s", k), hf, rows, 25)}`);

  const heavy = rows > 1000;
  // HyperFormula needs tens of seconds for a full pass over 100,000 cells, so few samples there.
  const fullOptions = heavy ? { time: 0, iterations: 2, warmupTime: 0, warmupIterations: 0 } : { time: 2000 };
  describe(`${cellCount} cells: full recalculation`, () => {
    bench("lumra computeSheet", () => {
      computeSheet(cells);
    }, fullOptions);
    bench("hyperformula rebuildAndRecalculate", () => {
      hf.rebuildAndRecalculate();
    }, fullOptions);
    if (!heavy) {
      bench("hyperformula buildFromArray", () => {
        HyperFormula.buildFromArray(grid, options).destroy();
      }, fullOptions);
    }
  });

  const editOptions = heavy ? { time: 1000, iterations: 4, warmupTime: 0, warmupIterations: 1 } : { time: 1000 };
  for (const [name, key, values] of EDITS) {
    const ref = parseCellKey(key)!;
    let ours = 0;
    let theirs = 0;
    describe(`${cellCount} cells: ${name} (${key})`, () => {
      bench("lumra setCells", () => {
        calc.setCells("s", { [key]: values[ours++ % 2] });
      }, editOptions);
      bench("hyperformula setCellContents", () => {
        hf.setCellContents({ sheet: 0, col: ref.col, row: ref.row }, [[Number(values[theirs++ % 2])]]);
      }, editOptions);
    });
  }
}
