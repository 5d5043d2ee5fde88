import { cellKey, fillSeries, moveFormula, type CellRef, type Sheet } from "../../engines/sheets";
import type { GridBounds } from "./bounds";
import type { Rect } from "./selection";

const isFormula = (text: string) => text.trimStart().startsWith("=");

/**
 * The texts a fill-handle drag toward `target` writes (none when the target
 * lies inside the rectangle's lines). A formula copied along keeps the
 * distance of its relative references: =B2*C2 one row down is =B3*C3.
 */
export function planFill(sheet: Sheet, rect: Rect, target: CellRef, bounds: GridBounds): Record<string, string> {
  const raw = (col: number, row: number) => sheet.cells[cellKey({ col, row })]?.raw ?? "";
  const writes: Record<string, string> = {};
  const put = (col: number, row: number, text: string) => {
    if (col >= 0 && row >= 0 && col < bounds.maxCols && row < bounds.maxRows) writes[cellKey({ col, row })] = text;
  };
  // A series of numbers never yields a formula, so a formula in the series
  // is the copy of the source text at the same place in the cycle.
  const filled = (text: string, i: number, length: number, at: number, first: number, vertical: boolean) => {
    if (!isFormula(text)) return text;
    const distance = at - (first + (i % length));
    return vertical ? moveFormula(text, 0, distance) : moveFormula(text, distance, 0);
  };
  if (target.row > rect.r1 || target.row < rect.r0) {
    const down = target.row > rect.r1;
    const count = down ? target.row - rect.r1 : rect.r0 - target.row;
    const length = rect.r1 - rect.r0 + 1;
    for (let col = rect.c0; col <= rect.c1; col++) {
      const values: string[] = [];
      for (let row = rect.r0; row <= rect.r1; row++) values.push(raw(col, row));
      fillSeries(values, count).forEach((text, i) => {
        const row = down ? rect.r1 + 1 + i : rect.r0 - 1 - i;
        put(col, row, filled(text, i, length, row, rect.r0, true));
      });
    }
  } else if (target.col > rect.c1 || target.col < rect.c0) {
    const right = target.col > rect.c1;
    const count = right ? target.col - rect.c1 : rect.c0 - target.col;
    const length = rect.c1 - rect.c0 + 1;
    for (let row = rect.r0; row <= rect.r1; row++) {
      const values: string[] = [];
      for (let col = rect.c0; col <= rect.c1; col++) values.push(raw(col, row));
      fillSeries(values, count).forEach((text, i) => {
        const col = right ? rect.c1 + 1 + i : rect.c0 - 1 - i;
        put(col, row, filled(text, i, length, col, rect.c0, false));
      });
    }
  }
  return writes;
}
