// A generated sheet of 25 columns (400 rows: 10,000 cells; 4,000 rows:
// 100,000 cells): numbers, running totals, Fibonacci-style chains, range
// sums, averages, lookups, criteria and conditionals. Every formula reads
// the same in both engines measured.
import { colToLetter } from "../address";
import type { CellMap } from "../model";

export const ROWS = 400;

const columnsFor = (ROWS: number): ((r: number) => string)[] => [
  (r) => String(r),
  (r) => String((r * 3) % 17),
  (r) => (r === 1 ? "=A1" : `=C${r - 1}+A${r}`),
  (r) => `=SUM(A${r}:B${r})`,
  (r) => `=SUM(A${Math.max(1, r - 9)}:B${r})`,
  (r) => (r <= 2 ? "1" : `=F${r - 1}+F${r - 2}`),
  (r) => `=VLOOKUP(${((r * 7) % ROWS) + 1},A1:B${ROWS},2)`,
  (r) => `=IF(D${r}>10,D${r}*2,D${r}-1)`,
  (r) => `=AVERAGE(C${Math.max(1, r - 4)}:C${r})`,
  (r) => `=MAX(D${Math.max(1, r - 5)}:D${r})`,
  () => `=COUNTIF(B1:B${ROWS},">8")`,
  (r) => `=A${r}*2+B${r}`,
  (r) => `=ROUND(I${r},2)`,
  (r) => `=MOD(A${r},7)`,
  (r) => `=C${r}/A${r}`,
  (r) => `=SUMIF(B1:B${ROWS},">${r % 17}",A1:A${ROWS})`,
  (r) => `=MIN(L${Math.max(1, r - 3)}:L${r})`,
  (r) => `=ABS(B${r}-8)`,
  (r) => (r === 1 ? "0" : `=S${r - 1}+Q${r}`),
  (r) => `=INDEX(A1:B${ROWS},${((r * 11) % ROWS) + 1},2)`,
  (r) => `=MATCH(${((r * 13) % ROWS) + 1},A1:A${ROWS})`,
  (r) => `=COUNT(A${Math.max(1, r - 19)}:A${r})`,
  (r) => `=IF(AND(B${r}>3,B${r}<12),1,0)`,
  (r) => `=(H${r}+L${r})/2`,
  (r) => `=SUM(W${Math.max(1, r - 9)}:X${r})`,
];

/** Row-major grid of raw texts, for engines that take arrays. */
export function generatedGrid(rows = ROWS): string[][] {
  const columns = columnsFor(rows);
  const grid: string[][] = [];
  for (let r = 1; r <= rows; r++) grid.push(columns.map((make) => make(r)));
  return grid;
}

export function generatedCells(rows = ROWS): CellMap {
  const cells: CellMap = {};
  generatedGrid(rows).forEach((row, i) => row.forEach((raw, c) => (cells[`${colToLetter(c)}${i + 1}`] = { raw })));
  return cells;
}
