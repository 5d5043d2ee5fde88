// The shown sheet as a windowed grid: only the lines in view (plus a
// margin) are in the DOM. Column headers, row headers and frozen lines sit
// in sticky layers over the body; a merge is drawn from its anchor even
// when the anchor itself has scrolled away. Rows hidden by the column
// filters are left out, and every row or column action uses the sheet's
// own index, never the drawn position.
import { createPortal } from "react-dom";
import { useCallback, useMemo, useRef, useState, type ReactNode } from "react";
import { cellKey, getValidation, parseCellKey, type CellRef, type MergeRange, type RuleStyle, type Sheet } from "../../engines/sheets";
import { type Draft } from "../draft";
import { usePrinting } from "../printing";
import type { GridBounds, SortKey } from "../model";
import { CellEditor } from "./CellEditor";
import { ColumnHeader, type HeaderActions } from "./ColumnHeader";
import { colWidthOf, prefix, range, rowHeightOf, storedWidth, type Box } from "./geometry";
import { actionLabel, type GridMenuAction } from "../actions";
import { GridMenu, type GridMenuState } from "./GridMenu";
import { GridRow, type CellContext, type CellSource } from "./GridRow";
import { RowHeader } from "./RowHeader";
import { SheetCell } from "./SheetCell";
import { useLineWindows } from "./useLineWindows";


export const HEADER_HEIGHT = 28;
const FILTER_HEADER_HEIGHT = 50;
const SLOT_SLACK = 4;

export interface GridHandle {
  scrollToCell(ref: CellRef): void;
  focus(): void;
  /** Whether the latest render drew the sheet's row (of any sheet: the shown one's rows). */
  drawsRow(sheetId: string, row: number): boolean;
}

export interface SheetGridProps {
  sheet: Sheet;
  /** Changes whenever computed values change, so cells read `valueOf` afresh. */
  version: number;
  valueOf: (key: string) => string;
  /**
   * A number that changes whenever a row's cells or shown values change, so
   * only those rows are drawn again after an edit; without it every row is
   * looked at again whenever `version` changes.
   */
  rowStamp?: (row: number) => number;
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
  /**
   * A cell pressed with the pointer: it becomes the selection (with Shift,
   * the selection's end). The cell is the one under the pointer when the
   * button went down, whatever moves on the page before it comes up.
   */
  onCellPress(ref: CellRef, shift: boolean): void;
  /** While the button is held, the pointer reached another cell: the selection runs to it. */
  onSelectTo(ref: CellRef): void;
  /** A press released without reaching another cell (a click): the pressed cell's editor opens. */
  onCellTap(ref: CellRef): void;
  /** A click without a pointer press (keyboard, assistive technology). */
  onCellClick(ref: CellRef, shift: boolean): void;
  onCellDoubleClick(ref: CellRef): void;
  onGridKey(e: React.KeyboardEvent): void;
  /** Whether the cell editor takes the focus when it opens (not when the formula bar opened it). */
  editorTakesFocus: boolean;
  /** Enter or Tab in the cell editor: commit, then select the cell that far away. */
  onCommit(dCol: number, dRow: number): void;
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

  const windows = useLineWindows(
    scrollRef,
    { starts: rowStarts, count: rows.length, inset: headerH },
    { starts: colStarts, count: cols, inset: rowHeaderW },
  );

  // The lines this render draws, by drawn position: the next edit computes their values first.
  const drawn = useRef({ id: "", frozen: 0, first: 0, last: -1 });
  props.handleRef.current = {
    // The view moves only as far as it must to show the cell clear of the headers and frozen lines.
    scrollToCell(ref) {
      const el = scrollRef.current;
      if (!el) return;
      const d = displayOf(ref.row);
      if (d >= frozenRowCount) {
        const top = rowStarts[d] - frozenH;
        const bottom = headerH + rowStarts[d + 1] - el.clientHeight;
        if (el.scrollTop > top) el.scrollTop = top;
        else if (el.scrollTop < bottom) el.scrollTop = Math.min(top, bottom);
      }
      if (ref.col >= frozenColCount && ref.col < cols) {
        const left = colStarts[ref.col] - frozenW;
        const right = rowHeaderW + colStarts[ref.col + 1] - el.clientWidth;
        if (el.scrollLeft > left) el.scrollLeft = left;
        else if (el.scrollLeft < right) el.scrollLeft = Math.min(left, right);
      }
    },
    focus() {
      scrollRef.current?.focus({ preventScroll: true });
    },
    drawsRow(sheetId, row) {
      const { id, frozen, first, last } = drawn.current;
      if (sheetId !== id) return false;
      const d = displayOf(row);
      return d >= 0 && (d < frozen || (d >= first && d <= last));
    },
  };

  // While printing every line is drawn, so the printed sheet is whole.
  const printing = usePrinting();
  const rowFirst = printing ? frozenRowCount : Math.max(frozenRowCount, windows.rows.first);
  const rowLast = printing ? rows.length - 1 : Math.min(rows.length - 1, windows.rows.last);
  const colFirst = printing ? frozenColCount : Math.max(frozenColCount, windows.cols.first);
  const colLast = printing ? cols - 1 : Math.min(cols - 1, windows.cols.last);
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
  drawn.current = { id: sheet.id, frozen: frozenRowCount, first: rowFirst, last: rowEnd };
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

  const rowStamp = props.rowStamp;
  const source = useRef<CellSource>(null!);
  source.current = { cells: sheet.cells, valueOf: props.valueOf };
  const cellProps: CellContext = {
    sheetId: sheet.id,
    version,
    source,
    notes: sheet.notes,
    columnWidths: sheet.columnWidths,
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
        stamp={rowStamp ? rowStamp(row) : version}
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
        // Only the selected cell's line draws the fill handle: opening or closing the editor redraws that line alone.
        handle={Boolean(selected && selected.row === row) && selectedKey !== editingKey}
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
          takeFocus={props.editorTakesFocus}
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
        [actionLabel("insertColumn"), { kind: "insertColumn", index }],
        [actionLabel("deleteColumn"), { kind: "deleteColumn", index }],
        [actionLabel("clearColumn"), { kind: "clearColumn", index }],
      ];
    } else if (rowEl) {
      const index = Number(rowEl.getAttribute("data-row"));
      items = [
        [actionLabel("insertRow"), { kind: "insertRow", index }],
        [actionLabel("deleteRow"), { kind: "deleteRow", index }],
        [actionLabel("clearRow"), { kind: "clearRow", index }],
      ];
    } else if (cellEl) {
      const ref = parseCellKey(cellEl.getAttribute("data-cell") ?? "");
      if (ref) {
        items = [
          [actionLabel("merge"), { kind: "merge" }],
          [actionLabel("note"), { kind: "note", ref }],
          [actionLabel("clearContents"), { kind: "clearContents" }],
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

  // Pointer presses select on the way down and open the editor on the way
  // up, for the cell pressed: the page may move between the two (a status
  // text changing its width), and the click would then land elsewhere.
  const pointerActions = useRef({ press: props.onCellPress, to: props.onSelectTo, tap: props.onCellTap });
  pointerActions.current = { press: props.onCellPress, to: props.onSelectTo, tap: props.onCellTap };
  const onPointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0 || !e.isPrimary) return;
    const pressed = cellAt(e.target);
    if (!pressed) return;
    const { ref } = pressed;
    pointerActions.current.press(ref, e.shiftKey);
    const startX = e.clientX;
    const startY = e.clientY;
    let last = cellKey(ref);
    let left = false;
    const move = (ev: PointerEvent) => {
      // A few pixels of wobble within the pressed cell are still a click.
      if (!left && Math.abs(ev.clientX - startX) < 4 && Math.abs(ev.clientY - startY) < 4) return;
      const over = cellAt(document.elementFromPoint(ev.clientX, ev.clientY));
      if (!over || over.key === last) return;
      left = true;
      last = over.key;
      pointerActions.current.to(over.ref);
    };
    const end = (ev: PointerEvent) => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
      if (ev.type === "pointerup" && !left && !e.shiftKey) pointerActions.current.tap(ref);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
  };
  const onClick = (e: React.MouseEvent) => {
    // Pointer clicks were handled by their press; a click without one comes from the keyboard or assistive technology.
    if (e.detail !== 0) return;
    const clicked = cellAt(e.target);
    if (clicked) props.onCellClick(clicked.ref, e.shiftKey);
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
      onPointerDown={onPointerDown}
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

/** The cell an event target lies in; none for the editor, the fill handle and the headers. */
function cellAt(target: EventTarget | null): { ref: CellRef; key: string } | null {
  if (!(target instanceof Element) || target.closest(".tg-editor, .tg-fill")) return null;
  const key = target.closest("[data-cell]")?.getAttribute("data-cell") ?? "";
  const ref = parseCellKey(key);
  return ref ? { ref, key } : null;
}
