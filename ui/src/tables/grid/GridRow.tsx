import { memo, type ReactNode } from "react";
import { cellKey, type RuleStyle, type Sheet } from "../../engines/sheets";
import { SheetCell } from "./SheetCell";

/**
 * What every cell of a render shares; a new object each render, so rows
 * compare its fields. The cells, values and version change with every
 * edit: a row compares its `stamp` instead, which changes when any of them
 * changed for that row.
 */
export interface CellContext {
  sheetId: string;
  version: number;
  /**
   * The sheet's cells and values as of the latest render, read through a
   * ref: a line that skips its render keeps its props, and props holding
   * the sheet would keep every earlier copy of the sheet alive, one per line
   * left alone since.
   */
  source: { current: CellSource };
  notes: Sheet["notes"];
  columnWidths: Sheet["columnWidths"];
  styles: Record<string, RuleStyle>;
  colStarts: Float64Array;
  rowHeaderW: number;
  onFillStart(e: React.PointerEvent): void;
}

export interface CellSource {
  cells: Sheet["cells"];
  valueOf: (key: string) => string;
}

interface GridRowProps {
  ctx: CellContext;
  /** Changes whenever a cell of the row, or its shown value, changes. */
  stamp: number;
  /** Drawn position of the line. */
  index: number;
  row: number;
  y: number;
  h: number;
  cols: number[];
  /** Cell slots the line's columns share; 0 keys each cell by its column, in column order. */
  colSlots: number;
  /** Columns a merge covers in this row, comma-separated. */
  skip: string;
  rangeC0: number;
  rangeC1: number;
  selectedCol: number;
  handle: boolean;
}

const sameContext = (a: CellContext, b: CellContext) =>
  a.sheetId === b.sheetId &&
  a.source === b.source &&
  a.styles === b.styles &&
  a.colStarts === b.colStarts &&
  a.rowHeaderW === b.rowHeaderW &&
  a.onFillStart === b.onFillStart &&
  a.notes === b.notes &&
  a.columnWidths === b.columnWidths;

export const GridRow = memo(
  function GridRow({ ctx, index, row, y, h, cols, colSlots, skip, rangeC0, rangeC1, selectedCol, handle }: GridRowProps) {
    const { colStarts, rowHeaderW, notes } = ctx;
    const { cells, valueOf } = ctx.source.current;
    const skipped = skip ? new Set(skip.split(",").map(Number)) : null;
    const out: ReactNode[] = [];
    // Cells sit side by side in the line's flow; columns scrolled out to the left and columns a merge
    // covers become a gap before the next cell. The line itself always starts at column A, so
    // scrolling across moves no line and the cells that stay keep their place (and their paint).
    const first = cols.length > 0 ? cols[0] : 0;
    const last = cols.length > 0 ? cols[cols.length - 1] : -1;
    let gap = colStarts[first];
    for (const c of cols) {
      const w = colStarts[c + 1] - colStarts[c];
      if (skipped?.has(c)) {
        gap += w;
        continue;
      }
      const key = cellKey({ col: c, row });
      // In slot order, so a cell changing hands stays where it is in the document.
      out[colSlots > 0 ? c % colSlots : out.length] = (
        <SheetCell
          key={colSlots > 0 ? `s${c % colSlots}` : c}
          cellKey={key}
          box={{ x: gap, y: 0, w, h }}
          placed={false}
          col={c}
          order={colSlots > 0}
          cell={cells[key]}
          value={valueOf(key)}
          ruleStyle={ctx.styles[key]}
          note={notes?.[key]}
          selected={c === selectedCol}
          inRange={c >= rangeC0 && c <= rangeC1 && rangeC0 >= 0}
          showHandle={c === selectedCol && handle}
          version={ctx.version}
          onFillStart={ctx.onFillStart}
        />
      );
      gap = 0;
    }
    // One positioned box per line: the cells inside are laid out by the line, not placed one by one.
    // The line is moved by a transform, so a line changing hands is not laid out or painted anew for its place.
    return (
      <div
        className={`tg-row${selectedCol >= 0 ? " tg-row--active" : ""}`}
        role="row"
        aria-rowindex={index + 1}
        style={{ transform: `translateY(${y}px)`, left: rowHeaderW, width: colStarts[last + 1], height: h }}
      >
        {colSlots > 0 ? out.filter(Boolean) : out}
      </div>
    );
  },
  (a, b) =>
    a.stamp === b.stamp &&
    a.index === b.index &&
    a.row === b.row &&
    a.y === b.y &&
    a.h === b.h &&
    a.cols === b.cols &&
    a.colSlots === b.colSlots &&
    a.skip === b.skip &&
    a.rangeC0 === b.rangeC0 &&
    a.rangeC1 === b.rangeC1 &&
    a.selectedCol === b.selectedCol &&
    a.handle === b.handle &&
    sameContext(a.ctx, b.ctx),
);
