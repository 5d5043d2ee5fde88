import { useLayoutEffect, useRef } from "react";
import { FunctionSuggestions } from "../FunctionSuggestions";
import { useDraft, type Draft } from "../draft";
import { functionSuggestions } from "../model";
import type { Box } from "./geometry";

export function CellEditor({
  box,
  draft,
  options,
  takeFocus,
  onCommit,
  onBlur,
  onCancel,
}: {
  box: Box;
  draft: Draft;
  options: string[];
  takeFocus: boolean;
  onCommit(dCol: number, dRow: number): void;
  onBlur(): void;
  onCancel(): void;
}) {
  const text = useDraft(draft);
  const inputRef = useRef<HTMLInputElement>(null);
  // Before the next key arrives, so keys typed right after the first one land in the field.
  // Opened from the formula bar, the editor only shows the text: the bar keeps the focus.
  useLayoutEffect(() => {
    const input = inputRef.current;
    if (!input || !takeFocus) return;
    input.focus({ preventScroll: true });
    input.setSelectionRange(input.value.length, input.value.length);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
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
            // Enter and Tab commit and walk on, so a column or a row of values is typed without the mouse.
            if (e.key === "Enter" && !e.nativeEvent.isComposing) {
              e.preventDefault();
              onCommit(0, e.shiftKey ? -1 : 1);
            } else if (e.key === "Tab") {
              e.preventDefault();
              onCommit(e.shiftKey ? -1 : 1, 0);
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
