// Reading a listed file's bytes for its preview. In the application window
// the file-system plugin reads the stored path (the home folder's own files,
// and anything picked in this run). A file picked in a browser has no path
// the page may know; its bytes stay readable until the page reloads.
import { pageBridge, type PickedFile } from "../api";
import { errorText } from "../services/saveWriter";
import type { LibraryItem } from "./model";

// Larger files are not previewed: the whole file is held in memory and
// handed to the renderer.
export const MAX_PREVIEW_BYTES = 50 * 1024 * 1024;

export const tooLarge = (size: number) => `File too large to preview: ${size} bytes (max 50 MB)`;
export const NO_PATH =
  "This file was added in a browser, which does not tell the page where it is kept; add it again to preview it.";
export const NO_DISK_ACCESS = "Files on disk can be previewed only in the desktop app.";

const pickedThisRun = new Map<string, PickedFile["read"]>();

/** Keeps the picked file's reader under the item's id for the rest of the run. */
export function rememberPicked(id: string, read: PickedFile["read"]): void {
  pickedThisRun.set(id, read);
}

export function forgetPicked(id: string): void {
  pickedThisRun.delete(id);
}

function checked(bytes: Uint8Array): Uint8Array {
  if (bytes.byteLength > MAX_PREVIEW_BYTES) throw new Error(tooLarge(bytes.byteLength));
  return bytes;
}

function asBytes(answer: unknown): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error("The file came back without its bytes");
}

export async function readItemBytes(item: LibraryItem): Promise<Uint8Array> {
  const picked = pickedThisRun.get(item.id);
  if (picked) return checked(await picked());
  if (item.path === "") throw new Error(NO_PATH);
  const bridge = pageBridge();
  if (!bridge || bridge.transport === "http") throw new Error(NO_DISK_ACCESS);
  try {
    // The size first, so a huge file is refused before it is read.
    const info = (await bridge.invoke("plugin:fs|stat", { path: item.path })) as { size?: unknown } | null;
    if (typeof info?.size === "number" && info.size > MAX_PREVIEW_BYTES) throw new Error(tooLarge(info.size));
    return checked(asBytes(await bridge.invoke("plugin:fs|read_file", { path: item.path })));
  } catch (err) {
    throw err instanceof Error ? err : new Error(errorText(err));
  }
}
