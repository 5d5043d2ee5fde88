// The shown sheet as a windowed grid: only the lines in view (plus a
// margin) are in the DOM. Column headers, row headers and frozen lines sit
// in sticky layers over the body; a merge is drawn from its anchor even
// when the anchor itself has scrolled away. Rows hidden by the column
// filters are left out, and every row or column action uses the sheet's
// own index, never the drawn position.
import { useVirtualizer } from "@tanstack/react-virtual";
import { createPortal } from "react-dom";
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { FunctionSuggestions } from "./FunctionSuggestions";

import {
  cellKey,
  colToLetter,
  getValidation,
  parseCellKey,
  readNumber,
  type Cell,
  type CellFormat,
  type CellRef,
  type MergeRange,
  type RuleStyle,
  type Sheet,
} from "../sheets";
import { textMayOverflow } from "./cellFit";
import { useDraft, type Draft } from "./draft";
import { usePrinting } from "./printing";
import { functionSuggestions, type GridBounds, type SortKey } from "./model";

export const HEADER_HEIGHT = 28;
const FILTER_HEADER_HEIGHT = 50;
const OVERSCAN_ROWS = 6;
const OVERSCAN_COLS = 2;
const SLOT_SLACK = 4;

export interface GridHandle {
  scrollToCell(ref: CellRef): void;
  focus(): void;
}

export type GridMenuAction =
  | { kind: "insertColumn" | "deleteColumn" | "clearColumn"; index: number }
  | { kind: "insertRow" | "deleteRow" | "clearRow"; index: number }
  | { kind: "merge" | "clearContents" }
  | { kind: "note"; ref: CellRef };

export interface SheetGridProps {
  sheet: Sheet;
  /** Changes whenever computed values change, so cells read `valueOf` afresh. */
  version: number;
  valueOf: (key: string) => string;
  styles: Record<string, RuleStyle>;
  bounds: GridBounds;
  /** The sheet's row indexes drawn, in order (filters applied). */
  rows: number[];
  selected: CellRef | null;
  selectionEnd: CellRef | null;
  editing: CellRef | null;
  draft: Draft;
  filterMode: boolean;
  filters: Record<number, string>;
  sortList: SortKey[];
  handleRef: { current: GridHandle | null };
  onCellClick(ref: CellRef, shift: boolean): void;
  onCellDoubleClick(ref: CellRef): void;
  onGridKey(e: React.KeyboardEvent): void;
  /** Enter in the cell editor. */
  onCommit(): void;
  /** The cell editor lost the focus (to another cell, the formula bar, a toolbar). */
  onBlurCommit(): void;
  onCancel(): void;
  onFill(target: CellRef): void;
  onSortClick(col: number, shift: boolean): void;
  onFilter(col: number, text: string): void;
  onResize(axis: "col" | "row", index: number, size: number, dragKey: string): void;
  onMenu(action: GridMenuAction): void;
  onSaveNote(key: string, text: string | null): void;
}

export const colWidthOf = (sheet: Sheet, col: number) => Math.max(80, sheet.columnWidths?.[String(col)] ?? 100);
const storedWidth = (sheet: Sheet, col: number) => sheet.columnWidths?.[String(col)] ?? 100;
export const rowHeightOf = (sheet: Sheet, row: number) => sheet.rowHeights?.[String(row)] ?? 28;

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

function prefix(count: number, size: (i: number) => number): Float64Array {
  const out = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) out[i + 1] = out[i] + size(i);
  return out;
}

let dragSerial = 0;

export function SheetGrid(props: SheetGridProps) {
  const { sheet, bounds, rows, selected, selectionEnd, editing, filterMode, filters, sortList, version } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const headerH = filterMode ? FILTER_HEADER_HEIGHT : HEADER_HEIGHT;
  const cols = bounds.cols;
  const rowHeaderW = Math.max(48, 16 + 8 * String(bounds.rows).length);

  const colStarts = useMemo(() => prefix(cols, (c) => colWidthOf(sheet, c)), [cols, sheet.columnWidths]); // eslint-disable-line react-hooks/exhaustive-deps
  const rowStarts = useMemo(() => prefix(rows.length, (i) => rowHeightOf(sheet, rows[i])), [rows, sheet.rowHeights]); // eslint-disable-line react-hooks/exhaustive-deps
  // Sheet row → drawn position (−1 when filtered out).
  const displayOf = useMemo(() => {
    const identity = rows.length === 0 || rows[rows.length - 1] === rows.length - 1;
    if (identity) return (row: number) => (row < rows.length ? row : -1);
    const map = new Map<number, number>();
    rows.forEach((r, i) => map.set(r, i));
    return (row: number) => map.get(row) ?? -1;
  }, [rows]);

  const frozenRowCount = useMemo(() => {
    const f = sheet.frozenRows ?? 0;
    let n = 0;
    while (n < rows.length && rows[n] < f) n++;
    return n;
  }, [rows, sheet.frozenRows]);
  const frozenColCount = Math.min(sheet.frozenCols ?? 0, cols);
  const frozenH = rowStarts[frozenRowCount];
  const frozenW = colStarts[frozenColCount];

  const rowV = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (i) => rowStarts[i + 1] - rowStarts[i],
    overscan: OVERSCAN_ROWS,
    // Scrolling redraws in React's own time, not inside the scroll event.
    useFlushSync: false,
    paddingStart: headerH,
    scrollPaddingStart: headerH + frozenH,
  });
  const colV = useVirtualizer({
    horizontal: true,
    count: cols,
    getScrollElement: () => scrollRef.current,
    estimateSize: (c) => colStarts[c + 1] - colStarts[c],
    overscan: OVERSCAN_COLS,
    useFlushSync: false,
    paddingStart: rowHeaderW,
    scrollPaddingStart: rowHeaderW + frozenW,
  });
  useEffect(() => rowV.measure(), [rowStarts, headerH]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => colV.measure(), [colStarts, rowHeaderW]); // eslint-disable-line react-hooks/exhaustive-deps

  props.handleRef.current = {
    scrollToCell(ref) {
      const d = displayOf(ref.row);
      if (d >= frozenRowCount) rowV.scrollToIndex(d, { align: "auto" });
      if (ref.col >= frozenColCount && ref.col < cols) colV.scrollToIndex(ref.col, { align: "auto" });
    },
    focus() {
      scrollRef.current?.focus({ preventScroll: true });
    },
  };

  // While printing every line is drawn, so the printed sheet is whole.
  const printing = usePrinting();
  const rowItems = rowV.getVirtualItems();
  const colItems = colV.getVirtualItems();
  const rowFirst = printing ? frozenRowCount : Math.max(frozenRowCount, rowItems[0]?.index ?? 0);
  const rowLast = printing ? rows.length - 1 : (rowItems[rowItems.length - 1]?.index ?? -1);
  const colFirst = printing ? frozenColCount : Math.max(frozenColCount, colItems[0]?.index ?? 0);
  const colLast = printing ? cols - 1 : (colItems[colItems.length - 1]?.index ?? -1);
  // Scrolled lines live in a fixed set of slots: the line leaving the view hands
  // its elements to the one coming in, so a scroll step rewrites a few texts
  // instead of building, styling and laying out new cells.
  // The count follows the range the virtualizer asks for, with a little slack so
  // that its usual change by a line or two does not deal every line anew.
  const slotsRef = useRef(0);
  const wanted = rowLast - rowFirst + 1;
  if (!printing && (wanted > slotsRef.current || wanted + SLOT_SLACK < slotsRef.current)) slotsRef.current = wanted;
  // Printing gives every line a slot of its own, keyed as the lines in view already are,
  // so the lines on screen are kept and no line is built twice when printing starts or ends.
  const slots = printing ? rows.length : slotsRef.current;
  const rowEnd = printing ? rowLast : Math.min(rows.length - 1, Math.max(rowLast, rowFirst + slots - 1));
  const bodyRows = useMemo(() => range(rowFirst, rowEnd), [rowFirst, rowEnd]);
  const lineKey = (d: number) => (d < frozenRowCount ? `g${rows[d]}` : `s${d % slots}`);
  // In slot order, so a line changing hands stays where it is in the document (moving it would rebuild its layout);
  // each line carries its row index for assistive technology.
  const slotRows = useMemo(
    () => (printing || slots === 0 ? bodyRows : [...bodyRows].sort((a, b) => (a % slots) - (b % slots))),
    [bodyRows, printing, slots],
  );
  // Columns take slots the same way, within each line: the column leaving the view hands
  // its cell to the one coming in, which the line's flex `order` puts in its place.
  const colSlotsRef = useRef(0);
  const wantedCols = colLast - colFirst + 1;
  if (!printing && (wantedCols > colSlotsRef.current || wantedCols + SLOT_SLACK < colSlotsRef.current)) colSlotsRef.current = wantedCols;
  const colSlots = printing ? cols : colSlotsRef.current;
  const colEnd = printing ? colLast : Math.min(cols - 1, Math.max(colLast, colFirst + colSlots - 1));
  const bodyCols = useMemo(() => range(colFirst, colEnd), [colFirst, colEnd]);
  const frozenRowsD = useMemo(() => range(0, frozenRowCount - 1), [frozenRowCount]);
  const frozenColsD = useMemo(() => range(0, frozenColCount - 1), [frozenColCount]);

  const cellBox = (d: number, c: number): Box => ({
    x: rowHeaderW + colStarts[c],
    y: headerH + rowStarts[d],
    w: colStarts[c + 1] - colStarts[c],
    h: rowStarts[d + 1] - rowStarts[d],
  });

  // Merges that reach into view: their anchors are drawn over the whole rectangle.
  const dMin = frozenRowCount > 0 ? 0 : bodyRows.length > 0 ? bodyRows[0] : Infinity;
  const dMax = bodyRows.length > 0 ? bodyRows[bodyRows.length - 1] : frozenRowCount > 0 ? frozenRowCount - 1 : -Infinity;
  const cMin = frozenColCount > 0 ? 0 : bodyCols.length > 0 ? bodyCols[0] : Infinity;
  const cMax = bodyCols.length > 0 ? bodyCols[bodyCols.length - 1] : frozenColCount > 0 ? frozenColCount - 1 : -Infinity;
  const merged = new Map<string, { merge: MergeRange; box: Box }>();
  // Per drawn row, the cells a merge covers (its anchor included), drawn apart or not at all.
  const skipped = new Map<number, Set<number>>();
  for (const m of sheet.mergedCells ?? []) {
    const d0 = displayOf(m.start.row);
    if (d0 < 0 || m.start.col >= cols) continue;
    const c1 = Math.min(m.end.col, cols - 1);
    let d1 = d0;
    while (d1 + 1 < rows.length && rows[d1 + 1] <= m.end.row) d1++;
    if (d1 < dMin || d0 > dMax || c1 < cMin || m.start.col > cMax) continue;
    const box = cellBox(d0, m.start.col);
    box.w = colStarts[c1 + 1] - colStarts[m.start.col];
    box.h = rowStarts[d1 + 1] - rowStarts[d0];
    merged.set(cellKey(m.start), { merge: m, box });
    for (let d = Math.max(d0, dMin); d <= Math.min(d1, dMax); d++) {
      let set = skipped.get(d);
      if (!set) skipped.set(d, (set = new Set()));
      for (let c = Math.max(m.start.col, cMin); c <= Math.min(c1, cMax); c++) set.add(c);
    }
  }
  const skipOf = (d: number) => {
    const set = skipped.get(d);
    return set ? [...set].sort((a, b) => a - b).join(",") : "";
  };

  const rect = selected
    ? {
        c0: Math.min(selected.col, (selectionEnd ?? selected).col),
        c1: Math.max(selected.col, (selectionEnd ?? selected).col),
        r0: Math.min(selected.row, (selectionEnd ?? selected).row),
        r1: Math.max(selected.row, (selectionEnd ?? selected).row),
      }
    : null;
  const selectedKey = selected ? cellKey(selected) : null;
  const editingKey = editing ? cellKey(editing) : null;

  const onFillRef = useRef(props.onFill);
  onFillRef.current = props.onFill;
  const startFill = useCallback(
    (e: React.PointerEvent) => {
      e.preventDefault();
      e.stopPropagation();
      const up = (ev: PointerEvent) => {
        window.removeEventListener("pointerup", up);
        const el = document.elementFromPoint(ev.clientX, ev.clientY)?.closest("[data-cell]");
        const ref = el ? parseCellKey(el.getAttribute("data-cell") ?? "") : null;
        if (ref) onFillRef.current(ref);
      };
      window.addEventListener("pointerup", up);
    },
    [],
  );

  const cellProps: CellContext = {
    sheet,
    version,
    valueOf: props.valueOf,
    styles: props.styles,
    colStarts,
    rowHeaderW,
    onFillStart: startFill,
  };
  // One memoised line per drawn row: scrolling redraws only the rows that came into view.
  const gridRow = (d: number, lineCols: number[], lineSlots: number) => {
    const row = rows[d];
    const inRows = Boolean(selectionEnd && rect && row >= rect.r0 && row <= rect.r1);
    return (
      <GridRow
        key={lineKey(d)}
        ctx={cellProps}
        index={d}
        row={row}
        y={headerH + rowStarts[d]}
        h={rowStarts[d + 1] - rowStarts[d]}
        cols={lineCols}
        colSlots={lineSlots}
        skip={skipOf(d)}
        rangeC0={inRows && rect ? rect.c0 : -1}
        rangeC1={inRows && rect ? rect.c1 : -1}
        selectedCol={selected && selected.row === row ? selected.col : -1}
        handle={selectedKey !== editingKey}
      />
    );
  };
  // A merge anchor whose column has no stored width is not drawn wider than 300 px, like any such cell.
  const cellElement = (key: string, col: number, row: number, merge: Box) => {
    const box = sheet.columnWidths?.[String(col)] !== undefined ? merge : { ...merge, w: Math.min(merge.w, 300) };
    const inRange = Boolean(selectionEnd && rect && col >= rect.c0 && col <= rect.c1 && row >= rect.r0 && row <= rect.r1);
    return (
      <SheetCell
        key={key}
        cellKey={key}
        box={box}
        placed
        col={col}
        order={false}
        cell={sheet.cells[key]}
        value={props.valueOf(key)}
        ruleStyle={props.styles[key]}
        note={sheet.notes?.[key]}
        selected={key === selectedKey}
        inRange={inRange}
        showHandle={key === selectedKey && key !== editingKey}
        version={version}
        onFillStart={startFill}
      />
    );
  };

  const layerFor = (d: number, c: number) => (d < frozenRowCount ? (c < frozenColCount ? "corner" : "top") : c < frozenColCount ? "left" : "body");
  const layers: Record<"body" | "left" | "top" | "corner", ReactNode[]> = { body: [], left: [], top: [], corner: [] };
  for (const d of slotRows) layers.body.push(gridRow(d, bodyCols, colSlots));
  if (frozenColsD.length > 0) for (const d of slotRows) layers.left.push(gridRow(d, frozenColsD, 0));
  for (const d of frozenRowsD) layers.top.push(gridRow(d, bodyCols, colSlots));
  if (frozenColsD.length > 0) for (const d of frozenRowsD) layers.corner.push(gridRow(d, frozenColsD, 0));
  for (const [key, { merge, box }] of merged) {
    layers[layerFor(displayOf(merge.start.row), merge.start.col)].push(cellElement(key, merge.start.col, merge.start.row, box));
  }

  // Column and row headers: memoised, with their handlers read through a ref, so a scroll step redraws only the headers that changed.
  const primary = sortList[0];
  const headerActions = useRef<HeaderActions>(null!);
  headerActions.current = {
    sort: (c, shift) => props.onSortClick(c, shift),
    filter: (c, text) => props.onFilter(c, text),
    resize: (e, axis, index) => startResize(e, axis, index),
  };
  const colHeader = (c: number) => (
    <ColumnHeader
      key={`h${c}`}
      col={c}
      x={rowHeaderW + colStarts[c]}
      w={colStarts[c + 1] - colStarts[c]}
      h={headerH}
      sorted={primary?.col === c ? primary.direction : null}
      filterMode={filterMode}
      filter={filters[c] ?? ""}
      actions={headerActions}
    />
  );
  const rowHeader = (d: number) => {
    const row = rows[d];
    return (
      <RowHeader
        key={`r${lineKey(d)}`}
        row={row}
        label={sheet.rowNames?.[String(row)] || String(row + 1)}
        y={headerH + rowStarts[d]}
        w={rowHeaderW}
        h={rowStarts[d + 1] - rowStarts[d]}
        actions={headerActions}
      />
    );
  };

  function startResize(e: React.PointerEvent, axis: "col" | "row", index: number) {
    e.preventDefault();
    e.stopPropagation();
    const start = axis === "col" ? e.clientX : e.clientY;
    const startSize = axis === "col" ? storedWidth(sheet, index) : rowHeightOf(sheet, index);
    const dragKey = `resize:${axis}:${index}:${++dragSerial}`;
    const size = (ev: PointerEvent) =>
      axis === "col" ? Math.max(40, startSize + ev.clientX - start) : Math.max(20, startSize + ev.clientY - start);
    const move = (ev: PointerEvent) => props.onResize(axis, index, size(ev), dragKey);
    const up = (ev: PointerEvent) => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      props.onResize(axis, index, size(ev), dragKey);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  }

  layers.top.push(...bodyCols.map(colHeader));
  layers.left.push(...slotRows.map(rowHeader));
  layers.corner.push(
    <div key="corner" className="tg-corner" style={{ width: rowHeaderW, height: headerH }} />,
    ...frozenColsD.map(colHeader),
    ...frozenRowsD.map(rowHeader),
  );

  // The editor sits over the cell being edited, wherever that cell is.
  let editor: ReactNode = null;
  if (editing) {
    const d = displayOf(editing.row);
    if (d >= 0 && editing.col < cols) {
      const key = cellKey(editing);
      const box = merged.get(key)?.box ?? cellBox(d, editing.col);
      editor = (
        <CellEditor
          key={key}
          box={box}
          draft={props.draft}
          options={getValidation(sheet, editing)?.type === "list" ? (getValidation(sheet, editing)?.list ?? []) : []}
          onCommit={props.onCommit}
          onBlur={props.onBlurCommit}
          onCancel={props.onCancel}
        />
      );
      layers[layerFor(d, editing.col)].push(editor);
    }
  }

  // Context menu and note popover.
  const [menu, setMenu] = useState<GridMenuState | null>(null);
  const [note, setNote] = useState<{ key: string; x: number; y: number; text: string } | null>(null);
  const onContextMenu = (e: React.MouseEvent) => {
    const target = e.target as HTMLElement;
    const colEl = target.closest("[data-col]");
    const rowEl = target.closest("[data-row]");
    const cellEl = target.closest("[data-cell]");
    let items: [string, GridMenuAction][] | null = null;
    if (colEl) {
      const index = Number(colEl.getAttribute("data-col"));
      items = [
        ["Insert column", { kind: "insertColumn", index }],
        ["Delete column", { kind: "deleteColumn", index }],
        ["Clear column", { kind: "clearColumn", index }],
      ];
    } else if (rowEl) {
      const index = Number(rowEl.getAttribute("data-row"));
      items = [
        ["Insert row", { kind: "insertRow", index }],
        ["Delete row", { kind: "deleteRow", index }],
        ["Clear row", { kind: "clearRow", index }],
      ];
    } else if (cellEl) {
      const ref = parseCellKey(cellEl.getAttribute("data-cell") ?? "");
      if (ref) {
        items = [
          ["Merge / unmerge", { kind: "merge" }],
          ["Add / edit note", { kind: "note", ref }],
          ["Clear contents", { kind: "clearContents" }],
        ];
      }
    }
    if (!items) return;
    e.preventDefault();
    setMenu({ x: e.clientX, y: e.clientY, items });
  };
  const closeMenu = useCallback((refocus: boolean) => {
    setMenu(null);
    if (refocus) scrollRef.current?.focus({ preventScroll: true });
  }, []);
  const choose = (action: GridMenuAction) => {
    setMenu(null);
    if (action.kind === "note" && menu) {
      const key = cellKey(action.ref);
      setNote({ key, x: menu.x, y: menu.y, text: sheet.notes?.[key] ?? "" });
      return;
    }
    props.onMenu(action);
  };

  const onClick = (e: React.MouseEvent) => {
    const target = e.target as HTMLElement;
    if (target.closest(".tg-editor, .tg-fill")) return;
    const el = target.closest("[data-cell]");
    const ref = el ? parseCellKey(el.getAttribute("data-cell") ?? "") : null;
    if (ref) props.onCellClick(ref, e.shiftKey);
  };
  const onDoubleClick = (e: React.MouseEvent) => {
    const target = e.target as HTMLElement;
    if (target.closest(".tg-editor")) return;
    const el = target.closest("[data-cell]");
    const ref = el ? parseCellKey(el.getAttribute("data-cell") ?? "") : null;
    if (ref) props.onCellDoubleClick(ref);
  };

  const totalW = rowHeaderW + colStarts[cols];
  const totalH = headerH + rowStarts[rows.length];
  return (
    <div
      ref={scrollRef}
      className="tg-scroll"
      tabIndex={0}
      role="grid"
      aria-label="Sheet"
      aria-rowcount={rows.length}
      aria-colcount={cols}
      onKeyDown={props.onGridKey}
      onClick={onClick}
      onDoubleClick={onDoubleClick}
      onContextMenu={onContextMenu}
    >
      <div className="tg-canvas" style={{ width: totalW, height: totalH }}>
        <div className="tg-layer tg-layer--top">{layers.top}</div>
        <div className="tg-layer tg-layer--left">{layers.left}</div>
        <div className="tg-layer tg-layer--corner">{layers.corner}</div>
        <div className="tg-layer tg-layer--body">{layers.body}</div>
      </div>
      {menu && <GridMenu menu={menu} onChoose={choose} onClose={closeMenu} />}
      {note && createPortal(
        <div className="tg-note" style={{ left: note.x, top: note.y }} onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
          <textarea
            autoFocus
            placeholder="Note text..."
            value={note.text}
            onChange={(e) => setNote({ ...note, text: e.target.value })}
          />
          <div className="tg-note__actions">
            <button type="button" className="ds-btn ds-btn--sm" onClick={() => (props.onSaveNote(note.key, note.text), setNote(null))}>
              Save
            </button>
            <button type="button" className="ds-btn ds-btn--sm" onClick={() => (props.onSaveNote(note.key, null), setNote(null))}>
              Delete
            </button>
            <button type="button" className="ds-btn ds-btn--sm ds-btn--ghost" onClick={() => setNote(null)}>
              Close
            </button>
          </div>
        </div>,
        document.body,
      )}
    </div>
  );
}

type GridMenuState = { x: number; y: number; items: [string, GridMenuAction][] };

// The context menu sits on the page, not inside the grid, so it is a menu of
// its own to assistive technology. It takes focus, walks with the arrows, and
// closes on Escape (focus back to the grid), a press outside, or the pointer
// leaving it.
function GridMenu({ menu, onChoose, onClose }: { menu: GridMenuState; onChoose(a: GridMenuAction): void; onClose(refocus: boolean): void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLButtonElement>("button")?.focus();
    const outside = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose(false);
    };
    document.addEventListener("pointerdown", outside, true);
    return () => document.removeEventListener("pointerdown", outside, true);
  }, [menu, onClose]);
  const onKeyDown = (e: React.KeyboardEvent) => {
    // The menu is drawn through a portal, so its keys would still bubble to the grid.
    e.stopPropagation();
    if (e.key === "Escape" || e.key === "Tab") {
      e.preventDefault();
      onClose(true);
      return;
    }
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    e.preventDefault();
    const items = [...(ref.current?.querySelectorAll<HTMLButtonElement>("button") ?? [])];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const next = (at + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length;
    items[next]?.focus();
  };
  return createPortal(
    <div
      ref={ref}
      className="tg-menu"
      role="menu"
      aria-label="Sheet actions"
      style={{ left: menu.x, top: menu.y }}
      onMouseLeave={() => onClose(false)}
      onKeyDown={onKeyDown}
      onClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.stopPropagation()}
    >
      {menu.items.map(([label, action]) => (
        <button key={label} type="button" role="menuitem" tabIndex={-1} className="tg-menu__item" onClick={() => onChoose(action)}>
          {label}
        </button>
      ))}
    </div>,
    document.body,
  );
}

function range(first: number, last: number): number[] {
  const out: number[] = [];
  for (let i = first; i <= last; i++) out.push(i);
  return out;
}

interface HeaderActions {
  sort(col: number, shift: boolean): void;
  filter(col: number, text: string): void;
  resize(e: React.PointerEvent, axis: "col" | "row", index: number): void;
}

const ColumnHeader = memo(function ColumnHeader({
  col,
  x,
  w,
  h,
  sorted,
  filterMode,
  filter,
  actions,
}: {
  col: number;
  x: number;
  w: number;
  h: number;
  sorted: "asc" | "desc" | null;
  filterMode: boolean;
  filter: string;
  actions: { current: HeaderActions };
}) {
  const letters = colToLetter(col);
  const marker = sorted ? (sorted === "asc" ? " ▲" : " ▼") : "";
  return (
    <div
      className={`tg-colhead${sorted ? " tg-colhead--sorted" : ""}`}
      data-col={col}
      title={`Sort by ${letters} (Shift+click for multi-sort)`}
      style={{ left: x, width: w, height: h }}
      onClick={(e) => actions.current.sort(col, e.shiftKey)}
    >
      <span className="tg-colhead__label">
        {letters}
        {marker}
      </span>
      {filterMode && (
        <input
          className="tg-filter"
          placeholder="⚑"
          title={`Filter ${letters}`}
          value={filter}
          onClick={(e) => e.stopPropagation()}
          onKeyDown={(e) => e.stopPropagation()}
          onChange={(e) => actions.current.filter(col, e.target.value)}
        />
      )}
      <span className="tg-resize tg-resize--col" onPointerDown={(e) => actions.current.resize(e, "col", col)} onClick={(e) => e.stopPropagation()} />
    </div>
  );
});

const RowHeader = memo(function RowHeader({
  row,
  label,
  y,
  w,
  h,
  actions,
}: {
  row: number;
  label: string;
  y: number;
  w: number;
  h: number;
  actions: { current: HeaderActions };
}) {
  return (
    <div className="tg-rowhead" data-row={row} style={{ transform: `translateY(${y}px)`, width: w, height: h }}>
      {label}
      <span className="tg-resize tg-resize--row" onPointerDown={(e) => actions.current.resize(e, "row", row)} />
    </div>
  );
});

/** What every cell of a render shares; a new object each render, so rows compare its fields. */
interface CellContext {
  sheet: Sheet;
  version: number;
  valueOf: (key: string) => string;
  styles: Record<string, RuleStyle>;
  colStarts: Float64Array;
  rowHeaderW: number;
  onFillStart(e: React.PointerEvent): void;
}

interface GridRowProps {
  ctx: CellContext;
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
  a.version === b.version &&
  a.valueOf === b.valueOf &&
  a.styles === b.styles &&
  a.colStarts === b.colStarts &&
  a.rowHeaderW === b.rowHeaderW &&
  a.onFillStart === b.onFillStart &&
  a.sheet.cells === b.sheet.cells &&
  a.sheet.notes === b.sheet.notes &&
  a.sheet.columnWidths === b.sheet.columnWidths;

const GridRow = memo(
  function GridRow({ ctx, index, row, y, h, cols, colSlots, skip, rangeC0, rangeC1, selectedCol, handle }: GridRowProps) {
    const { sheet, colStarts, rowHeaderW } = ctx;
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
          cell={sheet.cells[key]}
          value={ctx.valueOf(key)}
          ruleStyle={ctx.styles[key]}
          note={sheet.notes?.[key]}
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

const SheetCell = memo(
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

function CellEditor({
  box,
  draft,
  options,
  onCommit,
  onBlur,
  onCancel,
}: {
  box: Box;
  draft: Draft;
  options: string[];
  onCommit(): void;
  onBlur(): void;
  onCancel(): void;
}) {
  const text = useDraft(draft);
  const inputRef = useRef<HTMLInputElement>(null);
  // Before the next key arrives, so keys typed right after the first one land in the field.
  useLayoutEffect(() => {
    const input = inputRef.current;
    if (!input) return;
    input.focus({ preventScroll: true });
    input.setSelectionRange(input.value.length, input.value.length);
  }, []);
  const names = functionSuggestions(text);
  const listId = options.length > 0 ? "tg-validation-list" : undefined;
  return (
    // A grid holds only rows, so the editor over a cell is a row holding one cell.
    <div className="tg-editor" role="row" style={{ left: box.x, top: box.y, minWidth: box.w, height: box.h }}>
      <div role="gridcell" className="tg-editor__cell">
        <input
          ref={inputRef}
          className="tg-editor__input"
          aria-label="Cell editor"
          value={text}
          list={listId}
          onChange={(e) => draft.set(e.target.value)}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === "Enter") {
              e.preventDefault();
              onCommit();
            } else if (e.key === "Escape") {
              e.preventDefault();
              onCancel();
            }
          }}
          onBlur={onBlur}
        />
        {listId && (
          <datalist id={listId}>
            {options.map((o) => (
              <option key={o} value={o} />
            ))}
          </datalist>
        )}
        <FunctionSuggestions names={names} draft={draft} onPicked={() => inputRef.current?.focus()} />
      </div>
    </div>
  );
}
