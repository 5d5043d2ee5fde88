// Files the interface makes (exports, chart pictures, CSV) handed to the
// user as downloads. In the browser the browser's own download takes the
// link; in the desktop window the shell saves it in the download folder
// and tells the page with "file-download-finished" how it went.
import { listenBackend, transport } from "../api";

export const MAX_FILE_NAME_CHARS = 120;

// C0 and C1 control characters and DEL.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/g;
const SEPARATORS = /[/\\]/g;

function characters(text: string): string[] {
  // Whole characters as the user sees them, so a cut never splits an emoji.
  if (typeof Intl !== "undefined" && "Segmenter" in Intl) {
    return [...new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text)].map((s) => s.segment);
  }
  return Array.from(text);
}

/**
 * A file name made from a title: path separators become "_" (as the
 * window's own download naming does), control characters and leading dots
 * go, at most 120 characters; the fallback when nothing is left.
 */
export function safeFileName(title: string | null | undefined, fallback: string): string {
  const cleaned = (title ?? "").replace(CONTROL, "").replace(SEPARATORS, "_").trim().replace(/^\.+/, "").trim();
  const cut = characters(cleaned).slice(0, MAX_FILE_NAME_CHARS).join("").trim();
  return cut === "" ? fallback : cut;
}

export type DownloadResult =
  | { saved: true; fileName: string | null; path: string | null }
  | { saved: false; error: string }
  // The browser took the file; where it went is the browser's business.
  | { saved: null };

interface FinishedPayload {
  url?: string | null;
  saved?: boolean;
  file_name?: string | null;
  path?: string | null;
  error?: string | null;
}

export interface DownloadDeps {
  doc: Document;
  inWindow: boolean;
  listen: (event: string, handler: (payload: FinishedPayload) => void) => Promise<() => void>;
  createUrl: (blob: Blob) => string;
  revokeUrl: (url: string) => void;
  /** How long the window's answer is awaited before the outcome counts as unknown. */
  answerTimeoutMs: number;
  /** How long the browser is given to read the file before its address is let go. */
  revokeDelayMs: number;
}

const defaultDeps = (): DownloadDeps => ({
  doc: document,
  // Only the desktop window's shell answers; over the loopback bridge the browser downloads.
  inWindow: transport === "window",
  listen: listenBackend,
  createUrl: (blob) => URL.createObjectURL(blob),
  revokeUrl: (url) => URL.revokeObjectURL(url),
  answerTimeoutMs: 120_000,
  revokeDelayMs: 1000,
});

function clickLink(doc: Document, url: string, fileName: string): void {
  const link = doc.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  link.style.display = "none";
  doc.body.appendChild(link);
  link.click();
  link.remove();
}

export interface StartedDownload {
  /** How the download ended: in the window when the shell tells, in the browser at once (unknown). */
  outcome: Promise<DownloadResult>;
}

/**
 * Hands the blob to the user as a file named `fileName` (pass it through
 * `safeFileName` first) and answers as soon as the download has started, so
 * a caller (a menu) never waits on the file being written.
 */
export async function startDownload(blob: Blob, fileName: string, deps: DownloadDeps = defaultDeps()): Promise<StartedDownload> {
  const url = deps.createUrl(blob);
  if (!deps.inWindow) {
    clickLink(deps.doc, url, fileName);
    setTimeout(() => deps.revokeUrl(url), deps.revokeDelayMs);
    return { outcome: Promise.resolve({ saved: null }) };
  }
  let settle!: (r: DownloadResult) => void;
  const answered = new Promise<DownloadResult>((resolve) => (settle = resolve));
  const stop = await deps.listen("file-download-finished", (p) => {
    if (p.url !== url) return;
    settle(
      p.saved === true
        ? { saved: true, fileName: p.file_name ?? null, path: p.path ?? null }
        : { saved: false, error: p.error || "The download was not saved" },
    );
  });
  const timer = setTimeout(() => settle({ saved: null }), deps.answerTimeoutMs);
  const done = () => {
    clearTimeout(timer);
    stop();
    deps.revokeUrl(url);
  };
  try {
    clickLink(deps.doc, url, fileName);
  } catch (err) {
    done();
    throw err;
  }
  return { outcome: answered.finally(done) };
}

/** Hands the blob to the user as a file named `fileName` and answers how the download ended. */
export async function downloadBlob(blob: Blob, fileName: string, deps: DownloadDeps = defaultDeps()): Promise<DownloadResult> {
  return (await startDownload(blob, fileName, deps)).outcome;
}
