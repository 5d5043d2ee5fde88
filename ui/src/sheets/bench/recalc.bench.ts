// Recalculating the same generated 10,000-cell sheet with this engine and
// with HyperFormula. Run: npm run bench:sheets (vitest prints the ratio).
import { HyperFormula } from "hyperformula";
import { bench, describe } from "vitest";
import { colToLetter } from "../address";
import { computeSheet } from "../formula/engine";
import { generatedCells, generatedGrid, ROWS } from "./generated-sheet";

const cells = generatedCells();
const grid = generatedGrid();
const options = { licenseKey: "gpl-v3" };
const hf = HyperFormula.buildFromArray(grid, options);

// Both engines must compute the same sheet, or the figure means nothing.
{
  const ours = computeSheet(cells);
  const theirs = hf.getSheetValues(0);
  let differing = 0;
  for (let r = 0; r < ROWS; r++) {
    theirs[r].forEach((v, c) => {
      const mine = Number(ours[`${colToLetter(c)}${r + 1}`].value);
      const other = Number(v);
      if (Math.abs(mine - other) > 1e-6 * Math.max(1, Math.abs(other))) differing++;
    });
  }
  console.log(`cells whose values differ between the engines: ${differing} of ${ROWS * grid[0].length}`);
}

describe("recalculate a 10,000-cell sheet", () => {
  bench("lumra computeSheet", () => {
    computeSheet(cells);
  }, { time: 2000 });

  bench("hyperformula rebuildAndRecalculate", () => {
    hf.rebuildAndRecalculate();
  }, { time: 2000 });

  bench("hyperformula buildFromArray", () => {
    HyperFormula.buildFromArray(grid, options).destroy();
  }, { time: 2000 });
});
