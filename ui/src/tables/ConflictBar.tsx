// Shown while the open workbook's saves are refused because the stored one
// was written elsewhere since this page read it (another window, the
// assistant). The page keeps the user's workbook; the user chooses: load
// the stored one (theirs kept as a copy) or write theirs over it.
import { ChangedElsewhereBar } from "../services/ChangedElsewhereBar";

export interface ConflictBarProps {
  /** Opens the stored workbook, the page's copy stored beside it first. */
  onReload(): Promise<void>;
  /** Writes the page's copy over the stored workbook. */
  onKeepMine(): void;
}

export function ConflictBar({ onReload, onKeepMine }: ConflictBarProps) {
  return (
    <ChangedElsewhereBar
      className="tables-conflict"
      reload={{ label: "Reload (keep mine as a copy)", run: onReload }}
      keepMine={{ label: "Keep mine (write over it)", run: onKeepMine }}
    >
      This workbook was saved in another window or by the assistant after this page read it. Your changes are kept here and are not
      saved until you choose.
    </ChangedElsewhereBar>
  );
}
