import { cellKey, type Cell, type CellRef, type Sheet } from "../../engines/sheets";
import type { GridBounds } from "./bounds";
import type { Rect } from "./selection";

export function copyCells(sheet: Sheet, rect: Rect): Cell[][] {
  const rows: Cell[][] = [];
  for (let row = rect.r0; row <= rect.r1; row++) {
    const line: Cell[] = [];
    for (let col = rect.c0; col <= rect.c1; col++) line.push(sheet.cells[cellKey({ col, row })] ?? { raw: "" });
    rows.push(line);
  }
  return rows;
}

/** The system clipboard's form of copied cells: tabs between cells, line feeds between rows. */
export function clipboardText(rows: Cell[][]): string {
  return rows.map((r) => r.map((c) => c.raw).join("\t")).join("\n");
}

/** Lines at line feeds (a final one starts no line), cells at tabs. */
export function parseClipboardText(text: string): string[][] {
  const body = text.endsWith("\n") ? text.slice(0, -1) : text;
  return body.split("\n").map((line) => line.replace(/\r$/, "").split("\t"));
}

export interface PastePlan {
  writes: Record<string, string>;
  /** The bottom-right pasted cell, within the limits. */
  last: CellRef;
}

/**
 * Texts laid out from the anchor, as wide as the first row; cells past the
 * limits are skipped and a shorter row leaves its missing cells as they are.
 */
export function planPaste(rows: readonly (readonly string[])[], anchor: CellRef, bounds: GridBounds): PastePlan {
  const width = rows[0]?.length ?? 0;
  const writes: Record<string, string> = {};
  for (let i = 0; i < rows.length; i++) {
    for (let j = 0; j < width && j < rows[i].length; j++) {
      const ref = { col: anchor.col + j, row: anchor.row + i };
      if (ref.col >= bounds.maxCols || ref.row >= bounds.maxRows) continue;
      writes[cellKey(ref)] = rows[i][j];
    }
  }
  const last = {
    col: Math.min(anchor.col + Math.max(width, 1) - 1, bounds.maxCols - 1),
    row: Math.min(anchor.row + Math.max(rows.length, 1) - 1, bounds.maxRows - 1),
  };
  return { writes, last };
}
