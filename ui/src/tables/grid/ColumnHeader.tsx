import { memo } from "react";
import { colToLetter } from "../../engines/sheets";

export interface HeaderActions {
  sort(col: number, shift: boolean): void;
  filter(col: number, text: string): void;
  resize(e: React.PointerEvent, axis: "col" | "row", index: number): void;
}

export const ColumnHeader = memo(function ColumnHeader({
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
