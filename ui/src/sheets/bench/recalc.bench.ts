// Recalculating a generated 10,000-cell sheet (running totals, chains,
// range sums, lookups, conditional counts). Run: npm run bench:sheets
import { bench, describe } from "vitest";
import { computeSheet } from "../formula/engine";
import { generatedCells } from "./generated-sheet";

const cells = generatedCells();

describe("recalculate a 10,000-cell sheet", () => {
  bench("computeSheet", () => {
    computeSheet(cells);
  }, { time: 2000 });
});
