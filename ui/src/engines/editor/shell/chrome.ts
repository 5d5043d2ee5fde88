// What the Editor page hands its editor shell: the title, the save status,
// the way back and the actions of the top bar's menus.
import type { ExportFormat } from "./ExportMenu";

export type SaveStatus = "saved" | "saving" | "failed" | "conflict";

export interface EditorChrome {
  onBack?: () => void;
  title: string;
  onTitleChange: (title: string) => void;
  onTitleBlur: () => void;
  /** True while a write of the document is on its way; absent hides the status. */
  saving?: boolean;
  /** What the status shows; "Saved" only after a write succeeded (or with nothing to write). */
  saveStatus?: SaveStatus;
  /** The error of the failed or refused write. */
  saveError?: string | null;
  orientation: "portrait" | "landscape";
  onExport?: (format: ExportFormat) => void;
  documentId: string | null;
  onRestoreContent?: (json: string) => void;
}
