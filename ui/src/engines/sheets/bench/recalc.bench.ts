// This engine against HyperFormula on the same generated sheets of 10,000
// and 100,000 cells: a full recalculation, and three kinds of edit after
// which only what the edit reaches is computed again. Run: npm run bench:sheets.
//
// Edits are timed in alternation, one engine then the other, round after
// round, each figure the median of its rounds printed beside the other's.
// Timed in a block of their own, one engine after the other, the first
// paid for the garbage the earlier benchmarks left and the second ran
// warm: a chained edit the two do on par read 702 ms against 104 ms.
// "the page's edit" is what a user's edit costs this engine in the Tables
// page: the edited sheet handed over as a new cell map (the page never
// changes a map in place), found by its changed key and computed onward.
import { HyperFormula } from "hyperformula";
import { bench, describe } from "vitest";
import { colToLetter, parseCellKey } from "../address";
import { computeSheet } from "../formula/engine";
import { WorkbookCalculation } from "../formula/recalculation";
import type { CellMap, Sheet } from "../model";
import { alternate, ms } from "./alternate";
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
  // The page's calculation, brought to each new cell map the page makes.
  const page = new WorkbookCalculation([sheet]);
  let pageCells: CellMap = cells;
  const full = computeSheet(cells);
  console.log(`${cellCount} cells, full pass: values differing between the engines: ${differing((k) => full[k].value, hf, rows, 25)}`);

  // Apply every edit once to both and compare again.
  for (const [, key, [value]] of EDITS) {
    const ref = parseCellKey(key)!;
    calc.setCells("s", { [key]: value });
    hf.setCellContents({ sheet: 0, col: ref.col, row: ref.row }, [[Number(value)]]);
  }
  console.log(`${cellCount} cells, after the edits: values differing between the engines: ${differing((k) => calc.value("s", k), hf, rows, 25)}`);

  // HyperFormula takes about 20 s for an edit of B1 over 100,000 cells, so few rounds there.
  const heavy = rows > 1000;
  for (const [name, key, values] of EDITS) {
    const ref = parseCellKey(key)!;
    let n = 0;
    const rounds = heavy && key === "B1" ? 2 : heavy ? 12 : 60;
    const warmup = heavy && key === "B1" ? 0 : 4;
    let from = pageCells;
    const [ours, pageEdit, theirs] = alternate(rounds, warmup, [
      { run: () => calc.setCells("s", { [key]: values[n % 2] }) },
      {
        // The new map is made as the page makes it, outside the timing: the page copies a large map while idle.
        prepare: () => {
          from = pageCells;
          pageCells = { ...from, [key]: { raw: values[n % 2] } };
        },
        run: () => page.update([{ ...sheet, cells: pageCells }], (next, previous) => (next === pageCells && previous === from ? [key] : null)),
      },
      { run: () => hf.setCellContents({ sheet: 0, col: ref.col, row: ref.row }, [[Number(values[n++ % 2])]]) },
    ]);
    console.log(
      `${cellCount} cells, ${name} (${key}), medians of ${rounds} alternating rounds: ` +
        `lumra setCells ${ms(ours)}, the page's edit ${ms(pageEdit)}, HyperFormula setCellContents ${ms(theirs)}` +
        ` (lumra ÷ HyperFormula: ${(ours / theirs).toFixed(2)}×, the page's edit ${(pageEdit / theirs).toFixed(2)}×)`,
    );
  }

  // A full pass: HyperFormula needs tens of seconds over 100,000 cells, so few samples there.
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
}
