// The selected cell's key and its text; typing here edits the cell.
import { useRef, useState } from "react";

import { useDraft, type Draft } from "./draft";
import { FunctionSuggestions } from "./FunctionSuggestions";
import { functionSuggestions } from "./model";

export interface FormulaBarProps {
  cellLabel: string;
  /** Whether a cell is selected: without one, Tab leaves the bar as on any field. */
  hasCell: boolean;
  draft: Draft;
  onFocusField(): void;
  /** Enter or Tab: the text goes into the cell, then the selection moves that far. */
  onCommit(dCol: number, dRow: number): void;
  onEscape(): void;
}

export function FormulaBar({ cellLabel, hasCell, draft, onFocusField, onCommit, onEscape }: FormulaBarProps) {
  const text = useDraft(draft);
  const [focused, setFocused] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const names = focused ? functionSuggestions(text) : [];
  return (
    <div className="tables-formula">
      <span className="tables-formula__cell">{cellLabel}</span>
      <span className="tables-formula__fx">fx</span>
      <div className="tables-formula__field">
        <input
          className="tables-formula__input"
          aria-label="Formula bar"
          placeholder="Enter value or formula (e.g., =SUM(A1:A10))"
          value={text}
          onFocus={() => {
            if (timer.current) clearTimeout(timer.current);
            setFocused(true);
            onFocusField();
          }}
          onBlur={() => {
            timer.current = setTimeout(() => setFocused(false), 150);
          }}
          onChange={(e) => draft.set(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) {
              e.preventDefault();
              onCommit(0, e.shiftKey ? -1 : 1);
            } else if (e.key === "Tab" && hasCell) {
              e.preventDefault();
              onCommit(e.shiftKey ? -1 : 1, 0);
            } else if (e.key === "Escape") {
              e.preventDefault();
              onEscape();
            }
          }}
        />
        <FunctionSuggestions names={names} draft={draft} className="tg-suggest--bar" />
      </div>
    </div>
  );
}
