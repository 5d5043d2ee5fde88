// Shown when the open note's save was refused because it was changed
// elsewhere (another window, the assistant). The user's text stays in the
// editor until they choose.
import { ChangedElsewhereBar } from "../services/ChangedElsewhereBar";

export interface ConflictBannerProps {
  onReload: () => Promise<void>;
  onKeepMine: () => Promise<void>;
}

export function ConflictBanner({ onReload, onKeepMine }: ConflictBannerProps) {
  return (
    <ChangedElsewhereBar className="notes-conflict" reload={{ label: "Reload", run: onReload }} keepMine={{ label: "Keep mine", run: onKeepMine }}>
      This note was saved in another window or by the assistant after you opened it, so your text is not saved yet. Reload shows the
      stored note and keeps your text as a note of its own; Keep mine saves your text over it.
    </ChangedElsewhereBar>
  );
}
