import { memo } from "react";
import { readNumber, type Cell, type CellFormat, type RuleStyle } from "../../engines/sheets";
import { textMayOverflow } from "../cellFit";
import type { Box } from "./geometry";

interface SheetCellProps {
  cellKey: string;
  /** Placed cells (merge anchors) take the whole box; a cell in a line takes `w` after a gap of `x`. */
  box: Box;
  placed: boolean;
  col: number;
  /** Set in a line whose cells sit in slot order: the flex order puts the cell in its column's place. */
  order: boolean;
  cell: Cell | undefined;
  value: string;
  ruleStyle: RuleStyle | undefined;
  note: string | undefined;
  selected: boolean;
  inRange: boolean;
  showHandle: boolean;
  version: number;
  onFillStart(e: React.PointerEvent): void;
}

function sameBox(a: Box, b: Box) {
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
}

export const SheetCell = memo(
  function SheetCell({ cellKey: key, box, placed, col, order, cell, value, ruleStyle, note, selected, inRange, showHandle, onFillStart }: SheetCellProps) {
    const f = cell?.format ?? {};
    const numeric = value !== "" && readNumber(value) !== null;
    let text = value;
    if (numeric && f.numberFormat === "currency") text = `${value} ¤`;
    else if (numeric && f.numberFormat === "percent") text = `${value}%`;
    const style = cellStyle(box, placed, f, ruleStyle, numeric);
    if (order) style.order = col;
    const formula = (cell?.raw ?? "").trimStart().startsWith("=");
    const cls = `tg-cell${note ? " tg-cell--noted" : ""}${selected ? " tg-cell--selected" : ""}${inRange ? " tg-cell--range" : ""}${formula && !f.color && !ruleStyle?.textColor ? " tg-cell--formula" : ""}${f.wrap ? " tg-cell--wrap" : ""}${numeric ? " tg-cell--number" : ""}${textMayOverflow(text, box.w, box.h, f.fontSize, Boolean(f.wrap)) ? " tg-cell--clip" : ""}`;
    return (
      <div className={cls} data-cell={key} role="gridcell" aria-colindex={col + 1} style={style}>
        <span className="tg-cell__text">{text}</span>
        {note ? <span className="tg-cell__note" title={note} aria-label="Note" /> : null}
        {showHandle ? <span className="tg-fill" title="Drag to fill" onPointerDown={onFillStart} /> : null}
      </div>
    );
  },
  (a, b) =>
    a.cellKey === b.cellKey &&
    a.cell === b.cell &&
    a.value === b.value &&
    a.ruleStyle === b.ruleStyle &&
    a.note === b.note &&
    a.selected === b.selected &&
    a.inRange === b.inRange &&
    a.showHandle === b.showHandle &&
    a.placed === b.placed &&
    a.col === b.col &&
    a.order === b.order &&
    a.onFillStart === b.onFillStart &&
    sameBox(a.box, b.box),
);

// Only what the cell sets goes inline: the defaults live in the stylesheet, so
// a plain cell coming into view writes one property, not a score of empty ones.
function cellStyle(box: Box, placed: boolean, f: CellFormat, ruleStyle: RuleStyle | undefined, numeric: boolean): React.CSSProperties {
  const style: React.CSSProperties = placed ? { left: box.x, top: box.y, height: box.h, width: box.w } : { width: box.w };
  if (!placed && box.x) style.marginLeft = box.x;
  if (ruleStyle?.bold ?? f.bold) style.fontWeight = 700;
  if (f.italic) style.fontStyle = "italic";
  if (f.strike) style.textDecoration = "line-through";
  if (f.fontSize) style.fontSize = `${f.fontSize}px`;
  if (f.align) style.justifyContent = f.align === "center" ? "center" : f.align === "right" ? "flex-end" : "flex-start";
  if (f.valign === "top") style.alignItems = "flex-start";
  else if (f.valign === "middle") style.alignItems = "center";
  if (f.wrap) style.whiteSpace = "pre-wrap";
  const fill = ruleStyle?.fill ?? f.fill;
  if (fill) style.background = fill;
  const color = ruleStyle?.textColor ?? f.color;
  if (color) style.color = color;
  if (numeric && f.numberFormat === "number") style.fontFamily = "ui-monospace, monospace";
  const border = f.border;
  const line = "1px solid var(--border-strong)";
  if (border && border.top && border.right && border.bottom && border.left) style.border = line;
  else if (border) {
    if (border.top) style.borderTop = line;
    if (border.right) style.borderRight = line;
    if (border.bottom) style.borderBottom = line;
    if (border.left) style.borderLeft = line;
  }
  return style;
}
