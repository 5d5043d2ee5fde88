// Document exports: a document's HTML made into a PDF, DOCX, PPTX or
// Markdown file and handed to the one download helper.
import { type DownloadDeps, type StartedDownload, startDownload } from "../../../files/download";
import { writeDocx } from "./docx";
import { exportFileName } from "./fileName";
import type { FallbackFonts } from "./fonts/fallback";
import { writeMarkdown } from "./markdown";
import type { ExportFormat, ExportOptions } from "../exportModel/model";
import { groupExportPages } from "./pages";
import { parseExportHtml } from "./parseHtml";
import { writePdf } from "./pdf";
import { type FetchBytes, type PictureRenderers, fetchBytes, sharedRenderers } from "./pictures";
import { writeSlides } from "./pptx";

export type { ExportBlock, ExportRun, ExportFormat, ExportOptions, ExportPageGroup } from "../exportModel/model";
export { parseExportHtml } from "./parseHtml";
export { groupExportPages } from "./pages";
export { downloadBlob, startDownload, type DownloadResult, type StartedDownload } from "../../../files/download";

export interface ExportedFile {
  blob: Blob;
  fileName: string;
}

export interface ExportDeps {
  renderers: PictureRenderers;
  fetcher: FetchBytes;
  /** How the file is handed over; the page's download link by default. */
  downloads?: DownloadDeps;
  /** The PDF's fonts for scripts beyond Latin, Greek and Cyrillic; the shipped ones by default. */
  fonts?: FallbackFonts;
}

const defaultDeps: ExportDeps = { renderers: sharedRenderers, fetcher: fetchBytes };

const MIME: Record<ExportFormat, string> = {
  pdf: "application/pdf",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  pptx: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  md: "text/markdown;charset=utf-8",
};

/** The file of one format for a document's HTML, with its download name. */
export async function exportDocument(
  html: string,
  title: string,
  format: ExportFormat,
  options: ExportOptions = {},
  deps: ExportDeps = defaultDeps,
): Promise<ExportedFile> {
  const fileName = exportFileName(title, format);
  if (format === "md") return { blob: new Blob([writeMarkdown(title, html, parseExportHtml)], { type: MIME.md }), fileName };
  const blocks = parseExportHtml(html);
  let bytes: Uint8Array;
  if (format === "pdf") bytes = await writePdf(title, groupExportPages(blocks), options, { renderers: deps.renderers, fetcher: deps.fetcher, fallback: deps.fonts });
  else if (format === "docx") bytes = await writeDocx(title, groupExportPages(blocks), deps.fetcher);
  else bytes = await writeSlides(title, blocks, options, deps.renderers, deps.fetcher);
  return { blob: new Blob([bytes as Uint8Array<ArrayBuffer>], { type: MIME[format] }), fileName };
}

export interface StartedExport extends StartedDownload {
  fileName: string;
}

/**
 * Makes the file and hands it to the user as a download. Answers once the
 * download has started; `outcome` tells later how it ended, so a menu that
 * waits on this never waits on the file being written.
 */
export async function downloadDocument(
  html: string,
  title: string,
  format: ExportFormat,
  options: ExportOptions = {},
  deps: ExportDeps = defaultDeps,
): Promise<StartedExport> {
  const file = await exportDocument(html, title, format, options, deps);
  const started = await startDownload(file.blob, file.fileName, deps.downloads);
  return { ...started, fileName: file.fileName };
}

export const exportPdf = (title: string, html: string, options: ExportOptions = {}) => downloadDocument(html, title, "pdf", options);
export const exportDocx = (title: string, html: string, options: ExportOptions = {}) => downloadDocument(html, title, "docx", options);
export const exportSlides = (title: string, html: string, options: ExportOptions = {}) => downloadDocument(html, title, "pptx", options);
export const exportMarkdown = (title: string, html: string) => downloadDocument(html, title, "md");
