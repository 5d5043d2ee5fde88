// Shown while a page's save is refused because the stored record was written
// elsewhere (another window, the assistant) since the page read it. The page
// keeps the user's copy and writes nothing until the user chooses: take the
// stored record (theirs kept aside) or write theirs over it. Each page says
// in its own words what is kept and where.
import { useState, type ReactNode } from "react";

import { errorText } from "./saveWriter";

export interface ChangedElsewhereChoice {
  label: string;
  /** A longer word on what the choice does, shown on hover. */
  title?: string;
  run(): void | Promise<void>;
}

export interface ChangedElsewhereBarProps {
  /** What was refused and what is kept, after the bold "Changed elsewhere". */
  children: ReactNode;
  reload: ChangedElsewhereChoice;
  keepMine: ChangedElsewhereChoice;
  /** Where the page places the bar (margins, borders); the look is shared. */
  className?: string;
}

export function ChangedElsewhereBar({ children, reload, keepMine, className }: ChangedElsewhereBarProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const choose = (choice: ChangedElsewhereChoice) => async () => {
    setBusy(true);
    setError(null);
    try {
      await choice.run();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className={className ? `ds-changed-elsewhere ${className}` : "ds-changed-elsewhere"} role="alert">
      <p className="ds-changed-elsewhere__text">
        <strong>Changed elsewhere.</strong> {children}
      </p>
      <div className="ds-changed-elsewhere__actions">
        <button type="button" className="ds-btn ds-btn--sm ds-btn--outline" disabled={busy} title={reload.title} onClick={() => void choose(reload)()}>
          {reload.label}
        </button>
        <button type="button" className="ds-btn ds-btn--sm ds-btn--primary" disabled={busy} title={keepMine.title} onClick={() => void choose(keepMine)()}>
          {keepMine.label}
        </button>
      </div>
      {error && <p className="ds-changed-elsewhere__error">{error}</p>}
    </div>
  );
}
