// The frame of a record library (documents, notes, projects, diagrams): the
// grid/list toggle, the search field, the page's own filters and buttons,
// a failed load with Retry, then the empty state or the records, each drawn
// by the page's card or row.
import { Grid2x2, List } from "lucide-react";
import type { ReactNode } from "react";

import { ConfirmDialog } from "../ConfirmDialog";
import { LoadFailed } from "../LoadFailed";
import type { RecordList, RecordViewMode } from "./useRecordList";

/** The view mode and search text, as useRecordList keeps them. */
export type RecordLibraryView = Pick<RecordList<unknown>, "viewMode" | "setViewMode" | "search" | "setSearch">;

export interface RecordLibraryProps<T extends { id: string }> {
  /** "docs-library" unless given. */
  className?: string;
  /** Drawn above the controls (the Projects page's creation form). */
  before?: ReactNode;
  view: RecordLibraryView;
  /** Whether the toggle buttons say which one is on through aria-pressed. */
  pressedToggle?: boolean;
  /** The field's placeholder, as "Search documents..."; its label is the same without the dots. */
  searchPlaceholder: string;
  /** Controls between the search field and the buttons (filter menus). */
  filters?: ReactNode;
  actions: ReactNode;
  loadError?: string | null;
  onRetry?: () => void;
  records: T[];
  /** Shown in place of the records when there are none to show (null: nothing). */
  empty: ReactNode;
  renderCard: (record: T) => ReactNode;
  renderRow: (record: T) => ReactNode;
  gridClassName?: string;
  listClassName?: string;
}

export function RecordLibrary<T extends { id: string }>(p: RecordLibraryProps<T>) {
  const toggle = (mode: RecordViewMode, title: string, icon: ReactNode) => (
    <button
      type="button"
      title={title}
      aria-label={title}
      aria-pressed={p.pressedToggle ? p.view.viewMode === mode : undefined}
      className={`docs-view-btn${p.view.viewMode === mode ? " active" : ""}`}
      onClick={() => p.view.setViewMode(mode)}
    >
      {icon}
    </button>
  );
  const grid = p.view.viewMode === "grid";
  return (
    <div className={p.className ?? "docs-library"}>
      {p.before}
      <div className="docs-library__controls">
        <div className="docs-library__view-toggle">
          {toggle("grid", "Grid view", <Grid2x2 size={14} />)}
          {toggle("list", "List view", <List size={14} />)}
        </div>
        <input
          className="docs-library__search"
          placeholder={p.searchPlaceholder}
          aria-label={p.searchPlaceholder.replace(/\.+$/, "")}
          value={p.view.search}
          onChange={(e) => p.view.setSearch(e.target.value)}
        />
        {p.filters}
        <div className="docs-create-banner__buttons">{p.actions}</div>
      </div>
      {p.loadError != null && p.onRetry && <LoadFailed error={p.loadError} onRetry={p.onRetry} />}
      {p.records.length === 0 ? (
        p.empty
      ) : (
        <div className={grid ? (p.gridClassName ?? "docs-library__grid") : (p.listClassName ?? "docs-library__list")}>
          {p.records.map((r) => (grid ? p.renderCard(r) : p.renderRow(r)))}
        </div>
      )}
    </div>
  );
}

/** The empty state: a dim first line, a fainter second, and any button below. */
export function RecordEmpty({ lines, children }: { lines: string[]; children?: ReactNode }) {
  return (
    <div className="docs-library__empty">
      {lines.map((line) => (
        <div key={line}>{line}</div>
      ))}
      {children}
    </div>
  );
}

/** The confirmation for the record awaiting delete; its title and message name that record. */
export function RecordDeleteDialog<T>({
  list,
  title,
  message,
}: {
  list: Pick<RecordList<T>, "pendingDelete" | "confirmDelete" | "cancelDelete">;
  title: (record: T | null) => string;
  message: (record: T | null) => string;
}) {
  return (
    <ConfirmDialog
      open={list.pendingDelete !== null}
      title={title(list.pendingDelete)}
      message={message(list.pendingDelete)}
      onConfirm={() => void list.confirmDelete()}
      onCancel={list.cancelDelete}
    />
  );
}
