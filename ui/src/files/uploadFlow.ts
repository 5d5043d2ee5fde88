// The upload that Tables, Documents and Notes share: the user picks a file,
// its bytes go to the backend for their text (the pick is the grant, so no
// path is needed and the browser form works too), the model structures the
// text in one one-shot call, and the page's own create stores the result.
// The page hands in its texts, prompt and timers and draws the progress.
import { api, pickFiles, type FileFilter, type PickedFile } from "../api";
import { notReadyError, sendOneShot, type OneShotReply, type OneShotRequest } from "../ai/oneShot";
import { bytesToBase64 } from "./imageBase64";
import { cutCodePoints } from "../text/cut";

// What the backend takes; a larger file is refused before it is encoded.
export const MAX_UPLOAD_BYTES = 25 * 1024 * 1024;
export const UPLOAD_TOO_LARGE = "The file is larger than 25 MiB";

export interface UploadTexts {
  reading: string;
  empty: string;
  asking: string;
  creating: string;
  failed: string;
  /** Shown in place of `failed` when the model is still starting (nothing is created). */
  warming?: string;
  /** The console label of a failure, e.g. "Upload document failed:". */
  logLabel: string;
}

export interface UploadProgress {
  fileName: string | null;
  text: string;
}

export interface UploadFlowOptions<T> {
  filters: FileFilter[];
  /** The file name when the picked one is empty. */
  defaultName: string;
  texts: UploadTexts;
  emptyClearMs: number;
  failedClearMs: number;
  systemPrompt: string;
  maxTokens: number;
  /** The message is this, the quoted file name, " (ext file):", two line feeds and the excerpt. */
  messagePrefix: string;
  excerptChars: number;
  /** Stores the result; `content` is the model's text, or the raw text when it answered none. */
  create: (title: string, content: string) => Promise<T>;
  onProgress: (progress: UploadProgress) => void;
}

export type UploadOutcome<T> =
  | { status: "cancelled" }
  | { status: "created"; value: T }
  | { status: "empty" }
  | { status: "failed"; error: unknown };

export interface UploadDeps {
  pick: (filters: FileFilter[]) => Promise<PickedFile[] | null>;
  extract: (bytesBase64: string, fileName: string) => Promise<{ text?: unknown } | null | undefined>;
  oneShot: (request: OneShotRequest) => Promise<OneShotReply>;
  wait: (ms: number) => Promise<void>;
}

const defaultDeps: UploadDeps = {
  pick: (filters) => pickFiles({ multiple: false, filters }),
  extract: (bytesBase64, fileName) => api.extractFileText(bytesBase64, fileName),
  oneShot: sendOneShot,
  wait: (ms) => new Promise((r) => setTimeout(r, ms)),
};

/** The last extension in lower case, or "txt". */
export function uploadExtension(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  const ext = dot > 0 ? fileName.slice(dot + 1).toLowerCase() : "";
  return ext === "" ? "txt" : ext;
}

/** The file name without its last extension, "_" and "-" read as spaces. */
export function uploadTitle(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  return stem.replace(/[_-]/g, " ");
}

// The first `chars` characters (code points), never half of a surrogate pair.
export function excerpt(text: string, chars: number): string {
  return cutCodePoints(text, chars);
}

export async function runUploadFlow<T>(options: UploadFlowOptions<T>, deps: UploadDeps = defaultDeps): Promise<UploadOutcome<T>> {
  const { texts, onProgress } = options;
  const picked = await deps.pick(options.filters);
  const file = picked?.[0];
  if (!file) return { status: "cancelled" };
  const fileName = file.name.split("/").pop() || options.defaultName;
  onProgress({ fileName, text: texts.reading });
  // What the progress line says when the upload fails: the page's warm-up
  // text while the model loads, the backend's reason once it could not start.
  let notReadyText: string | null = null;
  try {
    const bytes = await file.read();
    if (bytes.length > MAX_UPLOAD_BYTES) throw new Error(UPLOAD_TOO_LARGE);
    const answer = await deps.extract(bytesToBase64(bytes), fileName);
    const raw = typeof answer?.text === "string" ? answer.text : "";
    if (raw.trim() === "") {
      onProgress({ fileName, text: texts.empty });
      await deps.wait(options.emptyClearMs);
      onProgress({ fileName: null, text: "" });
      return { status: "empty" };
    }
    const ext = uploadExtension(fileName);
    onProgress({ fileName, text: texts.asking });
    const reply = await deps.oneShot({
      systemPrompt: options.systemPrompt,
      maxTokens: options.maxTokens,
      message: `${options.messagePrefix}"${fileName}" (${ext} file):\n\n${excerpt(raw, options.excerptChars)}`,
    });
    // The warming-up notice is no document; small talk or nothing keeps the raw text.
    const notReady = notReadyError(reply);
    if (notReady) {
      notReadyText = reply.kind === "unavailable" ? reply.content : (texts.warming ?? null);
      throw notReady;
    }
    const content = reply.kind === "answer" && reply.content !== "" ? reply.content : raw;
    onProgress({ fileName, text: texts.creating });
    const value = await options.create(uploadTitle(fileName), content);
    onProgress({ fileName: null, text: "" });
    return { status: "created", value };
  } catch (error) {
    console.error(texts.logLabel, error);
    onProgress({ fileName, text: notReadyText ?? texts.failed });
    await deps.wait(options.failedClearMs);
    onProgress({ fileName: null, text: "" });
    return { status: "failed", error };
  }
}
