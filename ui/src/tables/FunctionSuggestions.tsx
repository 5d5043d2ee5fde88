// The function names offered under a field whose text starts with "=", shared
// by the cell editor and the formula bar. Picking one writes "=NAME(" into
// the draft; the press never takes the focus from the field.
import type { Draft } from "./draft";

export function FunctionSuggestions({ names, draft, className, onPicked }: { names: string[]; draft: Draft; className?: string; onPicked?(): void }) {
  if (names.length === 0) return null;
  return (
    <div className={className ? `tg-suggest ${className}` : "tg-suggest"} role="listbox">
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
            onPicked?.();
          }}
        >
          {n}
        </button>
      ))}
    </div>
  );
}
