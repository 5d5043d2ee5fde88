import { memo } from "react";
import type { HeaderActions } from "./ColumnHeader";

export const RowHeader = memo(function RowHeader({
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
