// The open workbook: toolbar, formula bar, format toolbar, sheet tabs, the
// grid and the status bar. Values come from one `WorkbookCalculation`
// brought up to date once per change of the workbook's sheets; the grid,
// the status bar, find and the filters all read that pass.
import { ArrowLeft, Filter, Merge, Pencil, Plus, Printer, Redo2, Search, SlidersHorizontal, Undo2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import {
  activeSheet,
  addSheet,
  cellKey,
  changeLinesInWorkbook,
  computeConditionalFormats,
  mergeAnchor,
  mergeCells,
  tableOfValues,
  unmergeCells,
  WorkbookCalculation,
  type CellMap,
  type CellRef,
  type RuleStyle,
  type Sheet,
  type Workbook,
} from "../engines/sheets";
import { isChangedElsewhere } from "../api";
import { changedKeys } from "./cellDiff";
import { ChartPanel } from "./chart/ChartPanel";
import { ConflictBar } from "./ConflictBar";
import { linkDocument, unlinkDocument } from "./chart/chartState";
import { exportChartPng } from "./chart/exportChart";
import { createDraft } from "./draft";
import { ExportMenu } from "./ExportMenu";
import { ImportButton } from "./ImportButton";
import { FindPanel } from "./FindPanel";
import { FormatToolbar } from "./FormatToolbar";
import { FormulaBar } from "./FormulaBar";
import {
  applyFormat,
  applySortList,
  clipboardText,
  copyCells,
  findNext,
  formatControl,
  gridBounds,
  INITIAL_TOOLBAR,
  nextSortList,
  parseClipboardText,
  planFill,
  planPaste,
  rectKeys,
  replaceAll,
  selectionRect,
  selectionText,
  nextSheetStats,
  type SheetStats,
  stepRef,
  summarise,
  toolbarFromFormat,
  visibleRows,
  writeRaws,
  type FormatControl,
  type SortKey,
  type ToolbarState,
} from "./model";
import { RulesDialog } from "./RulesDialog";
import { actionButton, actionForKey, studioAction, type ActionContext, type GridMenuAction } from "./actions";
import { SheetGrid, type GridHandle } from "./grid/SheetGrid";
import { noteCellCount } from "./cellPatch";
import { whenIdle, whenIdleAgain, type IdleHandle } from "./idle";
import { dropPreparedCopy, prepareCopy, PREPARE_FROM } from "./preparedCopy";
import { workbookSaves } from "./saving";
import { prepareSheetText } from "./workbookText";
import type { StudioLayout, WorkbookLibrary } from "./useWorkbookLibrary";

/** Page state the studio keeps while the page lives, across workbooks and sheets. */
export interface StudioMemory {
  sortList: SortKey[];
  filterMode: boolean;
  filters: Record<number, string>;
  find: string;
  replace: string;
}

export interface StudioProps {
  lib: WorkbookLibrary;
  workbook: Workbook;
  memory: StudioMemory;
  setMemory(fn: (m: StudioMemory) => StudioMemory): void;
  /** Set by the studio: commits a cell edit in progress. */
  commitRef: { current: (() => void) | null };
  /** A CSV file chosen with Import: its cells replace the shown sheet's. */
  onImportCsv(file: File): void;
}

const NO_STYLES: Record<string, RuleStyle> = {};
const LAYOUTS: readonly { layout: StudioLayout; label: string }[] = [
  { layout: "sheet-only", label: "Sheet only" },
  { layout: "split", label: "Sheet + Chart" },
  { layout: "chart-only", label: "Chart only" },
];
// Cells in a workbook above which its first full pass waits for the grid's first paint.
const DEFER_FIRST_PASS = 5000;
const now = () => new Date().toISOString();

export function Studio({ lib, workbook, memory, setMemory, commitRef, onImportCsv }: StudioProps) {
  const sheet = activeSheet(workbook);

  // One calculation per opened workbook, brought to each new set of sheets.
  // A large workbook is drawn first and computed right after that paint;
  // meanwhile plain cells show their text and formulas nothing.
  const calcRef = useRef<{ id: string; calc: WorkbookCalculation | null } | null>(null);
  const latestSheets = useRef(workbook.sheets);
  latestSheets.current = workbook.sheets;
  const [built, setBuilt] = useState(0);
  const grid = useRef<GridHandle | null>(null);
  // Formulas outside the drawn rows are computed after the frame, while the
  // page is idle (any read of them computes them first); when finishing
  // them computed everything again, every row is drawn again.
  const [recomputed, setRecomputed] = useState(0);
  const recomputedSeen = useRef(0);
  const followed = useRef<readonly Sheet[] | null>(null);
  const lateWork = useRef<IdleHandle | null>(null);
  const version = useMemo(() => {
    const held = calcRef.current;
    const same = held && (held.id === workbook.id || workbookSaves.currentId(held.id) === workbook.id);
    if (!same) {
      let size = 0;
      for (const s of workbook.sheets) {
        const count = Object.keys(s.cells).length;
        // The first save of a large sheet sends only its changes, which starts from this count.
        noteCellCount(s.cells, count);
        size += count;
      }
      calcRef.current = { id: workbook.id, calc: size > DEFER_FIRST_PASS ? null : new WorkbookCalculation(workbook.sheets) };
    } else if (recomputed !== recomputedSeen.current && followed.current === workbook.sheets) {
      // Only drawn again: the calculation already holds these sheets.
      recomputedSeen.current = recomputed;
    } else {
      recomputedSeen.current = recomputed;
      followed.current = workbook.sheets;
      held.id = workbook.id;
      // The grid reads values and row stamps; no list of what changed is needed.
      const calc = held.calc;
      if (calc) {
        calc.follow(workbook.sheets, changedKeys, grid.current?.drawsRow);
        lateWork.current?.cancel();
        lateWork.current = null;
        if (calc.hasLate()) {
          calc.onRecomputed = () => queueMicrotask(() => setRecomputed((n) => n + 1));
          const slice = (hasTime: () => boolean) => {
            lateWork.current = calc.finishLate(hasTime) ? null : whenIdleAgain(slice);
          };
          lateWork.current = whenIdle(slice);
        }
      }
    }
    return Math.random();
  }, [workbook.id, workbook.sheets, built, recomputed]);
  useEffect(() => () => lateWork.current?.cancel(), []);
  useEffect(() => {
    const held = calcRef.current;
    if (!held || held.calc) return;
    let cancelled = false;
    const build = () => {
      if (cancelled || calcRef.current !== held || held.calc) return;
      held.calc = new WorkbookCalculation(latestSheets.current);
      setBuilt((n) => n + 1);
    };
    const paint = typeof requestAnimationFrame === "function" ? requestAnimationFrame : (f: () => void) => setTimeout(f, 16);
    paint(() => setTimeout(build, 0));
    return () => {
      cancelled = true;
    };
  }, [version]);
  const calc = calcRef.current!.calc;
  const sheetId = sheet?.id ?? "";
  // The calculation knows which rows its updates changed: the grid draws only those again.
  const rowStamp = useMemo(() => (calc ? (row: number) => calc.rowStamp(sheetId, row) : undefined), [calc, sheetId, version]); // eslint-disable-line react-hooks/exhaustive-deps
  const valueOf = useCallback(
    (key: string) => {
      if (calc) return calc.value(sheetId, key);
      const raw = sheet?.cells[key]?.raw ?? "";
      return raw.trimStart().startsWith("=") ? "" : raw.trim();
    },
    [calc, sheetId, version], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const [selected, setSelected] = useState<CellRef | null>(null);
  const [selectionEnd, setSelectionEnd] = useState<CellRef | null>(null);
  const [editing, setEditingState] = useState<CellRef | null>(null);
  const editingRef = useRef<CellRef | null>(null);
  // Editing started from the formula bar keeps the focus there.
  const [editingFromBar, setEditingFromBar] = useState(false);
  const setEditing = (ref: CellRef | null, fromBar = false) => {
    editingRef.current = ref;
    setEditingState(ref);
    setEditingFromBar(ref !== null && fromBar);
  };
  const draftRef = useRef(createDraft());
  const draft = draftRef.current;
  const clipboard = useRef<string[][] | null>(null);
  const [toolbar, setToolbar] = useState<ToolbarState>(INITIAL_TOOLBAR);
  const [findOpen, setFindOpen] = useState(false);
  const [rulesOpen, setRulesOpen] = useState(false);
  const [renaming, setRenaming] = useState<{ id: string; text: string } | null>(null);
  const freezeSerial = useRef(0);

  // The grid's bounds and the status bar's count: from the written keys alone when known.
  const statsRef = useRef<{ cells: CellMap; stats: SheetStats } | null>(null);
  const stats = useMemo(() => {
    const cells = sheet?.cells ?? {};
    const held = statsRef.current;
    const next = nextSheetStats(cells, held?.cells ?? null, held?.stats ?? null);
    statsRef.current = { cells, stats: next };
    return next;
  }, [sheet?.cells]);
  const bounds = useMemo(() => gridBounds(sheet?.cells ?? {}, stats), [stats]); // eslint-disable-line react-hooks/exhaustive-deps
  // The next write's copy of a large sheet's cells is made while the page is idle.
  const shownCells = sheet?.cells;
  // So is the text of its cells that the next save sends.
  useEffect(() => {
    if (shownCells && stats.filled >= PREPARE_FROM) prepareCopy(shownCells);
    if (shownCells && sheet) prepareSheetText(workbookSaves.currentId(workbook.id), sheet.id, shownCells);
  }, [shownCells]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => dropPreparedCopy, []);
  const activeFilters = Object.values(memory.filters).some((t) => t !== "");
  const rows = useMemo(
    () =>
      activeFilters
        ? visibleRows(bounds.rows, memory.filters, (col, row) => valueOf(cellKey({ col, row })))
        : Array.from({ length: bounds.rows }, (_, i) => i),
    // Without a filter the drawn rows do not depend on any value, so an edit keeps the same list (and the grid its layout).
    [bounds.rows, memory.filters, activeFilters, activeFilters ? valueOf : null], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const styles = useMemo(
    () => (calc && sheet?.conditionalFormats?.length ? computeConditionalFormats(sheet, calc.values(sheet.id)) : NO_STYLES),
    [sheet, calc, version], // eslint-disable-line react-hooks/exhaustive-deps
  );

  // The chart reads the same pass as the grid, and only while it is shown.
  const { layout, chartShown } = lib.state;
  const chartTable = useMemo(
    () => (chartShown && calc && sheet ? tableOfValues(sheet, calc.values(sheet.id)) : null),
    [chartShown, calc, sheet, version], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const chartPreview = useRef<HTMLDivElement | null>(null);
  /** Saves the drawn chart as a PNG; absent while the chart is hidden. */
  const onExportChartPng = chartShown
    ? () =>
        void exportChartPng(chartPreview.current, workbook.title).then(
          (result) => {
            if (result && result.saved === false) console.error("chart export failed", result.error);
          },
          (err) => console.error("chart export failed", err),
        )
    : undefined;
  const chooseLayout = (next: StudioLayout) => {
    commit();
    lib.setLayout(next);
  };

  const changeSheet = useCallback(
    (fn: (s: Sheet, wb: Workbook) => Sheet, options: { stamp?: boolean; joinKey?: string | null } = {}) => {
      lib.change((wb) => {
        const s = activeSheet(wb);
        if (!s) return wb;
        const next = fn(s, wb);
        if (next === s) return wb;
        return {
          ...wb,
          sheets: wb.sheets.map((x) => (x.id === s.id ? next : x)),
          updatedAt: options.stamp === false ? wb.updatedAt : now(),
        };
      }, options.joinKey ?? null);
    },
    [lib],
  );

  const rawOf = (ref: CellRef) => sheet?.cells[cellKey(ref)]?.raw ?? "";

  const startEditing = (ref: CellRef, text?: string, fromBar = false) => {
    setEditing(ref, fromBar);
    draft.set(text ?? rawOf(ref));
  };

  const commit = () => {
    const ref = editingRef.current;
    if (!ref) return;
    setEditing(null);
    const text = draft.get();
    // Leaving a cell unchanged is no change: no undo step and no save.
    if (text !== rawOf(ref)) changeSheet((s) => writeRaws(s, { [cellKey(ref)]: text }));
  };
  commitRef.current = commit;
  useEffect(() => () => commitRef.current?.(), []); // eslint-disable-line react-hooks/exhaustive-deps

  // The bar shows the selected cell's text again.
  const cancel = () => {
    const ref = editingRef.current;
    setEditing(null);
    draft.set(ref ? rawOf(ref) : "");
    grid.current?.focus();
  };

  // Whatever moves the selection first commits the edit in progress, so
  // the typed text always lands in the cell the edit was started in.
  const select = (ref: CellRef, scroll = true) => {
    commit();
    setSelected(ref);
    setSelectionEnd(null);
    draft.set(rawOf(ref));
    if (scroll) grid.current?.scrollToCell(ref);
  };

  /** Enter or Tab in an editor: commit, then select the cell that far away. */
  const commitAndMove = (dCol: number, dRow: number) => {
    const from = editingRef.current ?? selected;
    const typed = editingRef.current ? draft.get() : null;
    commit();
    if (!from) return;
    const to = stepRef(from, dCol, dRow, bounds);
    select(to);
    // At the grid's edge the selection stays: the bar shows what was just written, not the text before it.
    if (typed !== null && to.col === from.col && to.row === from.row) draft.set(typed);
    grid.current?.focus();
  };

  // A press selects the cell (with Shift, ends the selection there); a drag
  // runs the selection on; a press released in place opens the editor.
  const onCellPress = (ref: CellRef, shift: boolean) => {
    commit();
    if (shift && selected) {
      setSelectionEnd(ref);
      return;
    }
    setSelected(ref);
    setSelectionEnd(null);
    setToolbar(toolbarFromFormat(sheet?.cells[cellKey(ref)]?.format));
    draft.set(rawOf(ref));
  };
  const onSelectTo = (ref: CellRef) => {
    if (!selected) return;
    setSelectionEnd(ref.col === selected.col && ref.row === selected.row ? null : ref);
  };

  const onCellClick = (ref: CellRef, shift: boolean) => {
    onCellPress(ref, shift);
    if (shift && selected) grid.current?.focus();
    else startEditing(ref);
  };

  const rect = selected ? selectionRect(selected, selectionEnd) : null;

  const copy = () => {
    if (!sheet || !rect) return;
    const rowsOfCells = copyCells(sheet, rect);
    clipboard.current = rowsOfCells.map((r) => r.map((c) => c.raw));
    navigator.clipboard?.writeText(clipboardText(rowsOfCells)).catch(() => {});
  };
  const paste = async () => {
    if (!selected) return;
    if (clipboard.current) {
      const plan = planPaste(clipboard.current, selected, bounds);
      changeSheet((s) => writeRaws(s, plan.writes));
      setSelected(plan.last);
      setSelectionEnd(plan.last);
      return;
    }
    let text: string;
    try {
      text = await navigator.clipboard.readText();
    } catch {
      return;
    }
    const plan = planPaste(parseClipboardText(text), selected, bounds);
    changeSheet((s) => writeRaws(s, plan.writes));
  };

  const onGridKey = (e: React.KeyboardEvent) => {
    if (!selected || editingRef.current) return;
    if (e.ctrlKey || e.metaKey) {
      const action = actionForKey("grid", e);
      if (action) {
        e.preventDefault();
        action.perform(actions);
      } else if (e.key.toLowerCase() === "z") e.preventDefault(); // the window's shortcut undoes
      return;
    }
    const moves: Record<string, [number, number]> = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0], Tab: [1, 0] };
    const move = moves[e.key];
    if (move) {
      e.preventDefault();
      if (e.shiftKey) {
        const end = stepRef(selectionEnd ?? selected, move[0], move[1], bounds);
        setSelectionEnd(end);
        grid.current?.scrollToCell(end);
      } else select(stepRef(selected, move[0], move[1], bounds));
      return;
    }
    // Tab walks the cells while one is selected; Escape lets go of the
    // selection so the next Tab leaves the grid instead of trapping focus.
    if (e.key === "Escape") {
      e.preventDefault();
      setSelected(null);
      setSelectionEnd(null);
      return;
    }
    if (e.key === "Enter") {
      e.preventDefault();
      startEditing(selected);
    } else if (e.key === "Delete" || e.key === "Backspace") {
      e.preventDefault();
      if (selectionEnd && rect) {
        changeSheet((s) => writeRaws(s, Object.fromEntries(rectKeys(rect).map((k) => [k, ""]))));
        setSelectionEnd(null);
      } else changeSheet((s) => writeRaws(s, { [cellKey(selected)]: "" }));
    } else if (e.key.length === 1 && !e.altKey) {
      e.preventDefault();
      setSelectionEnd(null);
      startEditing(selected, e.key);
    }
  };

  const toggleMerge = () => {
    if (!selected) return;
    const a = selected;
    const b = selectionEnd;
    changeSheet((s) => (mergeAnchor(s, a) ? unmergeCells(s, a) : mergeCells(s, a, b ?? a)));
  };

  const actions: ActionContext = {
    rect,
    copy,
    paste,
    changeSheet,
    changeLines: (axis, kind, index) => {
      if (!sheet) return;
      lib.change((wb) => ({ ...wb, sheets: changeLinesInWorkbook(wb.sheets, sheet.id, axis, kind, index), updatedAt: now() }));
    },
    toggleMerge,
    openFind: () => setFindOpen(true),
    undo: lib.undo,
    redo: lib.redo,
  };

  // Window shortcuts while the studio is shown.
  const shortcuts = useRef<(e: KeyboardEvent) => void>(() => {});
  shortcuts.current = (e: KeyboardEvent) => {
    const action = actionForKey("window", e);
    if (!action || (editingRef.current && !action.whileEditing)) return;
    const target = e.target instanceof Element ? e.target : null;
    if (!action.inFields && target?.closest("input, textarea") && !target.closest(".tg-scroll")) return;
    e.preventDefault();
    action.perform(actions);
  };
  useEffect(() => {
    const handler = (e: KeyboardEvent) => shortcuts.current(e);
    window.addEventListener("keydown", handler);
    return () => window.removeEventListener("keydown", handler);
  }, []);

  const onMenu = (action: GridMenuAction) => {
    if (!sheet) return;
    studioAction(action.kind).perform(actions, action);
  };

  const onFormat = (control: FormatControl) => {
    if (!selected || !rect) return;
    const step = formatControl(toolbar, control);
    setToolbar(step.state);
    changeSheet((s) => applyFormat(s, rectKeys(rect), step.patch));
  };

  const onFindNext = () => {
    if (!sheet) return;
    const ref = findNext(sheet.cells, valueOf, memory.find, selected);
    if (!ref) return;
    commit();
    setSelected(ref);
    draft.set(rawOf(ref));
    grid.current?.scrollToCell(ref);
  };

  const switchSheet = (id: string) => {
    commit();
    if (id === workbook.activeSheetId) return;
    lib.change((wb) => ({ ...wb, activeSheetId: id }));
    setSelected(null);
    setSelectionEnd(null);
    draft.set("");
  };

  const finishRename = () => {
    if (!renaming) return;
    const text = renaming.text.trim();
    const target = workbook.sheets.find((s) => s.id === renaming.id);
    setRenaming(null);
    if (!target || text === "" || text === target.name) return;
    lib.change((wb) => ({ ...wb, sheets: wb.sheets.map((s) => (s.id === target.id ? { ...s, name: text } : s)), updatedAt: now() }));
  };

  const statusCount = stats.filled;
  const summary = useMemo(() => {
    if (!rect) return null;
    const size = (rect.c1 - rect.c0 + 1) * (rect.r1 - rect.r0 + 1);
    if (size > 1_000_000) return null;
    return summarise(rectKeys(rect).map(valueOf));
  }, [rect?.c0, rect?.c1, rect?.r0, rect?.r1, valueOf]); // eslint-disable-line react-hooks/exhaustive-deps

  const save = lib.state.saves[workbook.id];
  const saveText = !save || save.state === "saved" ? "Saved" : save.state === "saving" ? "Saving…" : "Not saved";
  const conflict = save?.state === "failed" && isChangedElsewhere(save.error);

  if (!sheet) return null;
  return (
    <div className="tables-studio">
      <div className="tables-toolbar">
        <button
          type="button"
          className="ds-btn ds-btn--ghost ds-btn--icon ds-btn--sm"
          title="Back to tables"
          aria-label="Back to tables"
          onClick={() => {
            commit();
            lib.closeEditor();
          }}
        >
          <ArrowLeft size={16} />
        </button>
        <input
          className="tables-title"
          aria-label="Title"
          placeholder="Untitled Spreadsheet"
          value={workbook.title}
          onChange={(e) => {
            const title = e.target.value;
            lib.change((wb) => ({ ...wb, title }));
          }}
        />
        <div className="tables-toolbar__group" role="group" aria-label="Layout">
          {LAYOUTS.map((l) => (
            <button
              key={l.layout}
              type="button"
              className={`tables-tool tables-layout${layout === l.layout ? " tables-tool--active" : ""}`}
              aria-pressed={layout === l.layout}
              onClick={() => chooseLayout(l.layout)}
            >
              {l.label}
            </button>
          ))}
        </div>
        {(["rows", "cols"] as const).map((lines) => {
          const field = lines === "rows" ? "frozenRows" : "frozenCols";
          const label = lines === "rows" ? "Freeze rows" : "Freeze cols";
          return (
            <label key={lines} className="tables-freeze">
              {label}
              <input
                type="number"
                min={0}
                aria-label={label}
                value={sheet[field] ?? 0}
                onFocus={() => freezeSerial.current++}
                onChange={(e) =>
                  // One focus of the field is one undo step, however many values are typed.
                  changeSheet((s) => ({ ...s, [field]: Math.max(0, Math.floor(Number(e.target.value) || 0)) }), {
                    joinKey: `freeze:${lines}:${freezeSerial.current}`,
                  })
                }
              />
            </label>
          );
        })}
        <div className="tables-toolbar__group">
          <button type="button" className="tables-tool" title="Undo (Ctrl+Z)" aria-label="Undo" disabled={lib.state.history.undo.length === 0} onClick={lib.undo}>
            <Undo2 size={15} />
          </button>
          <button type="button" className="tables-tool" title="Redo (Ctrl+Y)" aria-label="Redo" disabled={lib.state.history.redo.length === 0} onClick={lib.redo}>
            <Redo2 size={15} />
          </button>
          <button type="button" className="tables-tool" title="Find & replace (Ctrl+F)" aria-label="Find & replace" onClick={() => setFindOpen(true)}>
            <Search size={15} />
          </button>
          <button
            type="button"
            className="tables-tool"
            title={actionButton("merge").title}
            aria-label={actionButton("merge").label}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => studioAction("merge").perform(actions)}
          >
            <Merge size={15} />
          </button>
          <button
            type="button"
            className="tables-tool"
            title="Conditional formatting & validation"
            aria-label="Conditional formatting & validation"
            onClick={() => {
              commit();
              setRulesOpen(true);
            }}
          >
            <SlidersHorizontal size={15} />
          </button>
          <button
            type="button"
            className={`tables-tool${memory.filterMode ? " tables-tool--active" : ""}`}
            title="Filter columns"
            aria-label="Filter columns"
            aria-pressed={memory.filterMode}
            onClick={() => setMemory((m) => ({ ...m, filterMode: !m.filterMode }))}
          >
            <Filter size={15} />
          </button>
        </div>
        <div className="tables-toolbar__group">
          <ImportButton onFile={onImportCsv} />
          <ExportMenu getWorkbook={() => lib.current.current.active} onExportChartPng={onExportChartPng} />
          <button
            type="button"
            className="tables-tool"
            title="Print"
            aria-label="Print"
            onClick={() => {
              commit();
              window.print();
            }}
          >
            <Printer size={15} />
          </button>
        </div>
        <span className={`tables-save tables-save--${save?.state ?? "saved"}`} role="status" aria-label="Save state">
          {saveText}
          {save?.state === "failed" && !conflict ? <span className="tables-save__error">{save.error}</span> : null}
        </span>
      </div>
      {conflict && (
        <ConflictBar
          onReload={async () => {
            commit();
            await lib.reloadKeepingCopy();
          }}
          onKeepMine={() => {
            commit();
            lib.keepMine();
          }}
        />
      )}

      {layout !== "chart-only" && (
        <FormulaBar
          cellLabel={selected ? cellKey(selected) : "—"}
          hasCell={selected !== null}
          draft={draft}
          onFocusField={() => {
            if (selected && !editingRef.current) startEditing(selected, undefined, true);
          }}
          onCommit={(dCol, dRow) => {
            // Typed into the bar with no edit open (after Escape, say): the text goes to the selected cell.
            if (!editingRef.current && selected) startEditing(selected, draft.get(), true);
            commitAndMove(dCol, dRow);
          }}
          onEscape={cancel}
        />
      )}
      {layout !== "chart-only" && <FormatToolbar state={toolbar} onControl={onFormat} />}

      <div className={`tables-content tables-content--${layout}`}>
        {layout !== "chart-only" && (
          <SheetGrid
            sheet={sheet}
            version={version}
            valueOf={valueOf}
            rowStamp={rowStamp}
            styles={styles}
            bounds={bounds}
            rows={rows}
            selected={selected}
            selectionEnd={selectionEnd}
            editing={editing}
            draft={draft}
            filterMode={memory.filterMode}
            filters={memory.filters}
            sortList={memory.sortList}
            handleRef={grid}
            onCellPress={onCellPress}
            onSelectTo={onSelectTo}
            onCellTap={(ref) => startEditing(ref)}
            onCellClick={onCellClick}
            onCellDoubleClick={(ref) => startEditing(ref)}
            onGridKey={onGridKey}
            editorTakesFocus={!editingFromBar}
            onCommit={commitAndMove}
            onBlurCommit={commit}
            onCancel={cancel}
            onFill={(target) => {
              if (!selected || !rect) return;
              changeSheet((s) => writeRaws(s, planFill(s, rect, target, bounds)));
            }}
            onSortClick={(col, shift) => {
              commit();
              const list = nextSortList(memory.sortList, col, shift);
              setMemory((m) => ({ ...m, sortList: list }));
              changeSheet((s) => applySortList(s, list));
            }}
            onFilter={(col, text) => setMemory((m) => ({ ...m, filters: { ...m.filters, [col]: text } }))}
            onResize={(axis, index, size, dragKey) =>
              changeSheet(
                (s) =>
                  axis === "col"
                    ? { ...s, columnWidths: { ...s.columnWidths, [String(index)]: size } }
                    : { ...s, rowHeights: { ...s.rowHeights, [String(index)]: size } },
                { joinKey: dragKey },
              )
            }
            onMenu={onMenu}
            onSaveNote={(key, text) =>
              changeSheet((s) => {
                const notes = { ...s.notes };
                if (text === null) delete notes[key];
                else notes[key] = text;
                return { ...s, notes };
              })
            }
          />
        )}
        {chartShown && (
          <ChartPanel
            table={chartTable}
            workbook={workbook}
            choice={lib.state.chart}
            onChoice={lib.setChartChoice}
            onClose={() => chooseLayout("sheet-only")}
            onLink={(doc) => lib.change((wb) => linkDocument(wb, doc))}
            onUnlink={() => lib.change(unlinkDocument)}
            previewRef={chartPreview}
            fullWidth={layout === "chart-only"}
          />
        )}
        {findOpen && (
          <FindPanel
            find={memory.find}
            replace={memory.replace}
            onFind={(find) => setMemory((m) => ({ ...m, find }))}
            onReplace={(replace) => setMemory((m) => ({ ...m, replace }))}
            onFindNext={onFindNext}
            onReplaceAll={() => {
              if (memory.find !== "") changeSheet((s) => replaceAll(s, memory.find, memory.replace));
            }}
            onClose={() => setFindOpen(false)}
          />
        )}
      </div>

      {/* Below the grid on screen, so after it for the keyboard too. */}
      <div className="tables-tabs" role="group" aria-label="Sheets">
        {workbook.sheets.map((s) =>
          renaming?.id === s.id ? (
            <input
              key={s.id}
              autoFocus
              className="tables-tab__input"
              aria-label="Sheet name"
              value={renaming.text}
              onChange={(e) => setRenaming({ id: s.id, text: e.target.value })}
              onBlur={finishRename}
              onKeyDown={(e) => {
                if (e.key === "Enter") finishRename();
                else if (e.key === "Escape") setRenaming(null);
              }}
            />
          ) : (
            // The sheet's name and its rename button side by side, neither inside the other.
            <div key={s.id} className={`tables-tab${s.id === sheet.id ? " tables-tab--active" : ""}`}>
              <button
                type="button"
                className="tables-tab__name"
                aria-pressed={s.id === sheet.id}
                onClick={() => switchSheet(s.id)}
                onDoubleClick={() => setRenaming({ id: s.id, text: s.name })}
              >
                {s.name}
              </button>
              <button type="button" className="tables-tab__pencil" title="Rename sheet" aria-label={`Rename sheet ${s.name}`} onClick={() => setRenaming({ id: s.id, text: s.name })}>
                <Pencil size={11} />
              </button>
            </div>
          ),
        )}
        <button
          type="button"
          className="tables-tool"
          title="Add sheet"
          aria-label="Add sheet"
          onClick={() => {
            commit();
            lib.change((wb) => {
              const next = addSheet(wb);
              return { ...next, activeSheetId: next.sheets[next.sheets.length - 1].id, updatedAt: now() };
            });
            setSelected(null);
            setSelectionEnd(null);
          }}
        >
          <Plus size={14} />
        </button>
      </div>

      <div className="tables-status" aria-label="Status">
        <span>{statusCount} cells</span>
        {summary && (
          <>
            <span>Sum: {summary.sum}</span>
            <span>Avg: {summary.avg}</span>
          </>
        )}
        {selected && <span className="tables-status__key">{cellKey(selected)}</span>}
      </div>

      {rulesOpen && (
        <RulesDialog
          sheet={sheet}
          defaultRange={selectionText(selected, selectionEnd)}
          onClose={() => setRulesOpen(false)}
          onSave={(rules, validations) => {
            changeSheet((s) => ({ ...s, conditionalFormats: rules, dataValidations: validations }));
            setRulesOpen(false);
          }}
        />
      )}
    </div>
  );
}
