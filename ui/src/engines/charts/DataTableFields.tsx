// The data table's text fields. A field shows what was typed while it has
// focus, so "1.50" or " 12" is not rewritten to the stored 1.5 or 12 mid-typing.
import { useState, type ClipboardEvent } from "react";

import { cellText, cellValueOf, isNumericCell } from "./cellValue";

export interface CellFieldProps {
  value: unknown;
  label: string;
  onText(text: string): void;
  /** True when the paste was taken over (the field then changes nothing itself). */
  onPasteText(text: string): boolean;
}

export function CellField({ value, label, onText, onPasteText }: CellFieldProps) {
  const [draft, setDraft] = useState<{ text: string; value: unknown } | null>(null);
  // A draft stands only while the stored cell is still what it made; a change from elsewhere wins.
  const shown = draft !== null && Object.is(draft.value, value) ? draft.text : cellText(value);
  const onPaste = (e: ClipboardEvent<HTMLInputElement>) => {
    if (onPasteText(e.clipboardData.getData("text/plain") || e.clipboardData.getData("text"))) e.preventDefault();
  };
  return (
    <input
      className={`chart-data-cell${isNumericCell(value) ? " cell-number" : ""}`}
      aria-label={label}
      value={shown}
      onChange={(e) => {
        const text = e.target.value;
        setDraft({ text, value: cellValueOf(text) });
        onText(text);
      }}
      onBlur={() => setDraft(null)}
      onPaste={onPaste}
    />
  );
}

export interface ColumnNameFieldProps {
  name: string;
  label: string;
  onRename(name: string): void;
}

/** A column's name; the new name is committed when the field loses focus (Enter leaves it). */
export function ColumnNameField({ name, label, onRename }: ColumnNameFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <input
      className="chart-data-header"
      aria-label={label}
      value={draft ?? name}
      onChange={(e) => setDraft(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") e.currentTarget.blur();
      }}
      onBlur={() => {
        if (draft !== null) onRename(draft);
        setDraft(null);
      }}
    />
  );
}
