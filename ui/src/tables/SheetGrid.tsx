// The shown sheet as a windowed grid: only the lines in view (plus a
// margin) are in the DOM. Column headers, row headers and frozen lines sit
// in sticky layers over the body; a merge is drawn from its anchor even
// when the anchor itself has scrolled away. Rows hidden by the column
// filters are left out, and every row or column action uses the sheet's
// own index, never the drawn position.
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";

import {
  cellKey,
  colToLetter,
  getValidation,
  parseCellKey,
  readNumber,
  type Cell,
  type CellRef,
  type MergeRange,
  type RuleStyle,
  type Sheet,
} from "../sheets";
import { useDraft, type Draft } from "./draft";
import { functionSuggestions, type GridBounds, type SortKey } from "./model";

export const HEADER_HEIGHT = 28;
const FILTER_HEADER_HEIGHT = 50;
const OVERSCAN_ROWS = 6;
const OVERSCAN_COLS = 2;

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

  const rowItems = rowV.getVirtualItems();
  const colItems = colV.getVirtualItems();
  const bodyRows = rowItems.map((i) => i.index).filter((i) => i >= frozenRowCount);
  const bodyCols = colItems.map((c) => c.index).filter((c) => c >= frozenColCount);
  const frozenRowsD = Array.from({ length: frozenRowCount }, (_, i) => i);
  const frozenColsD = Array.from({ length: frozenColCount }, (_, i) => i);

  const cellBox = (d: number, c: number): Box => ({
    x: rowHeaderW + colStarts[c],
    y: headerH + rowStarts[d],
    w: colStarts[c + 1] - colStarts[c],
    h: rowStarts[d + 1] - rowStarts[d],
  });

  // Merges that reach into view: their anchors are drawn over the whole rectangle.
  const visibleD = [...frozenRowsD, ...bodyRows];
  const visibleC = [...frozenColsD, ...bodyCols];
  const dMin = Math.min(...visibleD, Infinity);
  const dMax = Math.max(...visibleD, -Infinity);
  const cMin = Math.min(...visibleC, Infinity);
  const cMax = Math.max(...visibleC, -Infinity);
  const merged = new Map<string, { merge: MergeRange; box: Box }>();
  const covered = new Set<string>();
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
      for (let c = Math.max(m.start.col, cMin); c <= Math.min(c1, cMax); c++) {
        const key = cellKey({ col: c, row: rows[d] });
        if (key !== cellKey(m.start)) covered.add(key);
      }
    }
  }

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

  const renderCell = (d: number, c: number, out: ReactNode[]) => {
    const row = rows[d];
    const key = cellKey({ col: c, row });
    if (covered.has(key) || merged.has(key)) return;
    out.push(cellElement(key, c, row, cellBox(d, c)));
  };
  const cellElement = (key: string, col: number, row: number, box: Box) => {
    const inRange = Boolean(selectionEnd && rect && col >= rect.c0 && col <= rect.c1 && row >= rect.r0 && row <= rect.r1);
    return (
      <SheetCell
        key={key}
        cellKey={key}
        box={box}
        cell={sheet.cells[key]}
        value={props.valueOf(key)}
        ruleStyle={props.styles[key]}
        note={sheet.notes?.[key]}
        selected={key === selectedKey}
        inRange={inRange}
        showHandle={key === selectedKey && key !== editingKey}
        version={version}
        storedWidth={sheet.columnWidths?.[String(col)] !== undefined}
        onFillStart={startFill}
      />
    );
  };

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

  const layerFor = (d: number, c: number) => (d < frozenRowCount ? (c < frozenColCount ? "corner" : "top") : c < frozenColCount ? "left" : "body");
  const layers: Record<"body" | "left" | "top" | "corner", ReactNode[]> = { body: [], left: [], top: [], corner: [] };
  for (const d of bodyRows) for (const c of bodyCols) renderCell(d, c, layers.body);
  for (const d of bodyRows) for (const c of frozenColsD) renderCell(d, c, layers.left);
  for (const d of frozenRowsD) for (const c of bodyCols) renderCell(d, c, layers.top);
  for (const d of frozenRowsD) for (const c of frozenColsD) renderCell(d, c, layers.corner);
  for (const [key, { merge, box }] of merged) {
    layers[layerFor(displayOf(merge.start.row), merge.start.col)].push(cellElement(key, merge.start.col, merge.start.row, box));
  }

  // Column and row headers.
  const primary = sortList[0];
  const colHeader = (c: number) => {
    const letters = colToLetter(c);
    const marker = primary?.col === c ? (primary.direction === "asc" ? " ▲" : " ▼") : "";
    return (
      <div
        key={`h${c}`}
        className={`tg-colhead${primary?.col === c ? " tg-colhead--sorted" : ""}`}
        data-col={c}
        title={`Sort by ${letters} (Shift+click for multi-sort)`}
        style={{ left: rowHeaderW + colStarts[c], width: colStarts[c + 1] - colStarts[c], height: headerH }}
        onClick={(e) => props.onSortClick(c, e.shiftKey)}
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
            value={filters[c] ?? ""}
            onClick={(e) => e.stopPropagation()}
            onKeyDown={(e) => e.stopPropagation()}
            onChange={(e) => props.onFilter(c, e.target.value)}
          />
        )}
        <span className="tg-resize tg-resize--col" onPointerDown={(e) => startResize(e, "col", c)} onClick={(e) => e.stopPropagation()} />
      </div>
    );
  };
  const rowHeader = (d: number) => {
    const row = rows[d];
    return (
      <div
        key={`r${row}`}
        className="tg-rowhead"
        data-row={row}
        style={{ top: headerH + rowStarts[d], width: rowHeaderW, height: rowStarts[d + 1] - rowStarts[d] }}
      >
        {sheet.rowNames?.[String(row)] || row + 1}
        <span className="tg-resize tg-resize--row" onPointerDown={(e) => startResize(e, "row", row)} />
      </div>
    );
  };

  const startResize = (e: React.PointerEvent, axis: "col" | "row", index: number) => {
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
  };

  layers.top.push(...bodyCols.map(colHeader));
  layers.left.push(...bodyRows.map(rowHeader));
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
  const [menu, setMenu] = useState<{ x: number; y: number; items: [string, GridMenuAction][] } | null>(null);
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
      {menu && (
        <div className="tg-menu" role="menu" style={{ left: menu.x, top: menu.y }} onMouseLeave={() => setMenu(null)}>
          {menu.items.map(([label, action]) => (
            <button key={label} type="button" role="menuitem" className="tg-menu__item" onClick={() => choose(action)}>
              {label}
            </button>
          ))}
        </div>
      )}
      {note && (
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
        </div>
      )}
    </div>
  );
}

interface SheetCellProps {
  cellKey: string;
  box: Box;
  cell: Cell | undefined;
  value: string;
  ruleStyle: RuleStyle | undefined;
  note: string | undefined;
  selected: boolean;
  inRange: boolean;
  showHandle: boolean;
  version: number;
  storedWidth: boolean;
  onFillStart(e: React.PointerEvent): void;
}

function sameBox(a: Box, b: Box) {
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
}

const SheetCell = memo(
  function SheetCell({ cellKey: key, box, cell, value, ruleStyle, note, selected, inRange, showHandle, storedWidth, onFillStart }: SheetCellProps) {
    const f = cell?.format ?? {};
    const numeric = value !== "" && readNumber(value) !== null;
    let text = value;
    if (numeric && f.numberFormat === "currency") text = `${value} ¤`;
    else if (numeric && f.numberFormat === "percent") text = `${value}%`;
    const border = f.border;
    const all = border && border.top && border.right && border.bottom && border.left;
    const line = "1px solid var(--border-strong)";
    const style: React.CSSProperties = {
      left: box.x,
      top: box.y,
      width: storedWidth ? box.w : Math.min(box.w, 300),
      height: box.h,
      fontWeight: (ruleStyle?.bold ?? f.bold) ? 700 : undefined,
      fontStyle: f.italic ? "italic" : undefined,
      textDecoration: f.strike ? "line-through" : undefined,
      fontSize: f.fontSize ? `${f.fontSize}px` : undefined,
      justifyContent: f.align === "center" ? "center" : f.align === "right" || (numeric && !f.align) ? "flex-end" : "flex-start",
      alignItems: f.valign === "top" ? "flex-start" : f.valign === "middle" ? "center" : "flex-end",
      whiteSpace: f.wrap ? "pre-wrap" : undefined,
      background: ruleStyle?.fill ?? f.fill,
      color: ruleStyle?.textColor ?? f.color,
      fontFamily: numeric && f.numberFormat === "number" ? "ui-monospace, monospace" : undefined,
      fontVariantNumeric: numeric ? "tabular-nums" : undefined,
      ...(all
        ? { border: line }
        : border
          ? {
              borderTop: border.top ? line : undefined,
              borderRight: border.right ? line : undefined,
              borderBottom: border.bottom ? line : undefined,
              borderLeft: border.left ? line : undefined,
            }
          : {}),
    };
    const formula = (cell?.raw ?? "").trimStart().startsWith("=");
    const cls = `tg-cell${selected ? " tg-cell--selected" : ""}${inRange ? " tg-cell--range" : ""}${formula && !f.color && !ruleStyle?.textColor ? " tg-cell--formula" : ""}${f.wrap ? " tg-cell--wrap" : ""}`;
    return (
      <div className={cls} data-cell={key} role="gridcell" style={style}>
        <span className="tg-cell__text">{text}</span>
        {note ? <span className="tg-cell__note" title={note} aria-label="Note" /> : null}
        {showHandle ? <span className="tg-fill" title="Drag to fill" onPointerDown={onFillStart} /> : null}
      </div>
    );
  },
  (a, b) =>
    a.cell === b.cell &&
    a.value === b.value &&
    a.ruleStyle === b.ruleStyle &&
    a.note === b.note &&
    a.selected === b.selected &&
    a.inRange === b.inRange &&
    a.showHandle === b.showHandle &&
    a.storedWidth === b.storedWidth &&
    a.onFillStart === b.onFillStart &&
    sameBox(a.box, b.box),
);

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
    <div className="tg-editor" style={{ left: box.x, top: box.y, minWidth: box.w, height: box.h }}>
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
      {names.length > 0 && (
        <div className="tg-suggest" role="listbox">
          {names.map((n) => (
            <button
              key={n}
              type="button"
              role="option"
              aria-selected={false}
              className="tg-suggest__item"
              onMouseDown={(e) => {
                e.preventDefault();
                draft.set(`=${n}(`);
                inputRef.current?.focus();
              }}
            >
              {n}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
