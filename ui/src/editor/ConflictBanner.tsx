// Shown when a write was refused because the stored document is newer than
// the page's copy: the user's text is kept, and nothing is written until
// the user chooses.
import { ChangedElsewhereBar } from "../services/ChangedElsewhereBar";

export function ConflictBanner({ onTakeStored, onKeepMine }: { onTakeStored: () => Promise<void>; onKeepMine: () => Promise<void> }) {
  return (
    <ChangedElsewhereBar
      className="lumrae-conflict"
      reload={{ label: "Reload stored version", title: "Your text is kept in the More menu's restore list", run: onTakeStored }}
      keepMine={{ label: "Keep my version", title: "Write your text over the stored version", run: onKeepMine }}
    >
      This document was saved from another place after you opened it. Your text is still here and has not been saved.
    </ChangedElsewhereBar>
  );
}
