// Names of exported files and the title written inside them.
import { safeFileName } from "../../../files/download";
import type { ExportFormat } from "../exportModel/model";

/**
 * The download name: the title and the format's extension, "document" for
 * an empty title. Titles can come from the agent, so path separators and
 * control characters are taken out first.
 */
export function exportFileName(title: string, format: ExportFormat): string {
  return `${safeFileName(title, "document")}.${format}`;
}

export function innerTitle(title: string): string {
  return title === "" ? "Untitled" : title;
}
