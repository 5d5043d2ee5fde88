// The restore list of the more menu: one item per snapshot, newest first,
// named by its local time and label.
import type { SnapshotEntry } from "./snapshotStore";

export const RESTORE_HEADING = "Restore previous version";

export interface RestoreItem {
  /** "14:05 · Before LUMRA's edit" */
  text: string;
  /** The full local date and time. */
  tooltip: string;
  json: string;
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

export function restoreItems(entries: readonly SnapshotEntry[]): RestoreItem[] {
  return entries.map((entry) => {
    const at = new Date(entry.ts);
    return {
      text: `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())} \u00b7 ${entry.label}`,
      tooltip: at.toLocaleString(),
      json: entry.json,
    };
  });
}
