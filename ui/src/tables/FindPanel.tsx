// Find and replace over the shown sheet. Escape closes it, and the focus
// goes back to what had it when the panel opened (the grid or the button).
import { useEffect, useRef } from "react";

export interface FindPanelProps {
  find: string;
  replace: string;
  onFind(text: string): void;
  onReplace(text: string): void;
  onFindNext(): void;
  onReplaceAll(): void;
  onClose(): void;
}

export function FindPanel(p: FindPanelProps) {
  const opener = useRef(document.activeElement as HTMLElement | null);
  useEffect(() => {
    const back = opener.current;
    return () => {
      const now = document.activeElement;
      if (back?.isConnected && (!now || now === document.body)) back.focus();
    };
  }, []);
  return (
    <div
      className="tables-find"
      role="dialog"
      aria-label="Find and replace"
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Escape") p.onClose();
      }}
    >
      <input
        autoFocus
        className="ds-input"
        placeholder="Find"
        aria-label="Find"
        value={p.find}
        onChange={(e) => p.onFind(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            p.onFindNext();
          }
        }}
      />
      <input className="ds-input" placeholder="Replace" aria-label="Replace" value={p.replace} onChange={(e) => p.onReplace(e.target.value)} />
      <div className="tables-find__actions">
        <button type="button" className="ds-btn ds-btn--sm" onClick={p.onFindNext}>
          Find next
        </button>
        <button type="button" className="ds-btn ds-btn--sm" onClick={p.onReplaceAll}>
          Replace all
        </button>
        <button type="button" className="ds-btn ds-btn--sm ds-btn--ghost" onClick={p.onClose}>
          Close
        </button>
      </div>
    </div>
  );
}
