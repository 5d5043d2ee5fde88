// The 100,000-cell workbook of the Tables journeys and the grid benchmark:
// 5,000 rows × A–T of values, doublings, row sums, a running total and IFs.
"use strict";

const ROWS = 5000;
const LETTERS = "ABCDEFGHIJKLMNOPQRST".split("");

function rawAt(col, r) {
  switch (LETTERS[col]) {
    case "A":
      return String(r);
    case "B":
      return `=A${r}*2`;
    case "P":
      return `=IF(A${r}>2500,1,0)`;
    case "Q":
      return `=SUM(A${r}:P${r})`;
    case "R":
      return r === 1 ? "=A1" : `=R${r - 1}+A${r}`;
    case "S":
      return `=IF(Q${r}>5000,"high","low")`;
    case "T":
      return `item ${r}`;
    default:
      return String((r * (col + 3)) % 97);
  }
}

function bigWorkbook(title = "Big ledger") {
  const cells = {};
  for (let r = 1; r <= ROWS; r++) {
    for (let c = 0; c < LETTERS.length; c++) cells[`${LETTERS[c]}${r}`] = { raw: rawAt(c, r) };
  }
  const stamp = new Date().toISOString();
  return {
    id: "big",
    title,
    sheets: [{ id: "s-big", name: "Sheet 1", cells, columnNames: {}, rowNames: {} }],
    activeSheetId: "s-big",
    createdAt: stamp,
    updatedAt: stamp,
    scope_id: null,
  };
}

module.exports = { bigWorkbook, ROWS };
