// The window shell's plugins as the interface uses them: file picking,
// link opening and system notifications. Inside the application window
// they go to the shell; over the loopback bridge, which has no plugins,
// each takes its browser form: a hidden file input with the same filters,
// a new browsing context for links, and no notifications.
import { bridgeTransport, type LumraBridge } from "./bridge";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface PickOptions {
  filters?: FileFilter[];
  multiple?: boolean;
}

// A file the user chose. `path` is known only in the application window;
// `read` answers the file's bytes either way.
export interface PickedFile {
  name: string;
  path: string | null;
  read(): Promise<Uint8Array>;
}

export interface PluginDeps {
  bridge: LumraBridge | undefined;
  win: Window;
}

function baseName(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] || path;
}

// The `accept` text of a file input for the dialog's filters: each
// extension as ".ext", in filter order, without repeats.
export function acceptForFilters(filters: FileFilter[] | undefined): string {
  const seen = new Set<string>();
  for (const f of filters ?? [])
    for (const ext of f.extensions) {
      const clean = ext.replace(/^\.+/, "").trim().toLowerCase();
      if (clean && clean !== "*") seen.add(`.${clean}`);
    }
  return [...seen].join(",");
}

// Whether a chosen file's name matches the filters (a browser may let the
// user pick "All files" despite `accept`).
export function matchesFilters(name: string, filters: FileFilter[] | undefined): boolean {
  const accept = acceptForFilters(filters);
  if (!accept) return true;
  const lower = name.toLowerCase();
  return accept.split(",").some((ext) => lower.endsWith(ext));
}

export function readBlob(file: Blob): Promise<Uint8Array> {
  if (typeof file.arrayBuffer === "function") return file.arrayBuffer().then((b) => new Uint8Array(b));
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ? reader.error.message : "could not read the file");
    reader.readAsArrayBuffer(file);
  });
}

function pickWithInput(win: Window, options: PickOptions): Promise<PickedFile[] | null> {
  return new Promise((resolve) => {
    const doc = win.document;
    const input = doc.createElement("input");
    input.type = "file";
    input.multiple = options.multiple === true;
    const accept = acceptForFilters(options.filters);
    if (accept) input.accept = accept;
    input.style.display = "none";
    input.setAttribute("data-lumra-file-input", "");
    let settled = false;
    const finish = (files: PickedFile[] | null) => {
      if (settled) return;
      settled = true;
      input.remove();
      resolve(files);
    };
    input.addEventListener("change", () => {
      const chosen = [...(input.files ?? [])].filter((f) => matchesFilters(f.name, options.filters));
      finish(
        chosen.length === 0
          ? null
          : chosen.map((file) => ({ name: file.name, path: null, read: () => readBlob(file) })),
      );
    });
    input.addEventListener("cancel", () => finish(null));
    doc.body.appendChild(input);
    input.click();
  });
}

// Answers the chosen files, or null when the user chose none.
export async function pickFiles(deps: PluginDeps, options: PickOptions = {}): Promise<PickedFile[] | null> {
  const transport = bridgeTransport(deps.bridge);
  if (transport !== "window") return pickWithInput(deps.win, options);
  const bridge = deps.bridge!;
  const answer = await bridge.invoke("plugin:dialog|open", {
    multiple: options.multiple === true,
    filters: options.filters ?? [],
  });
  const paths = answer === null || answer === undefined ? [] : Array.isArray(answer) ? answer : [answer];
  const files = paths
    .filter((p): p is string => typeof p === "string" && p !== "")
    .map((path) => ({
      name: baseName(path),
      path,
      read: async () => {
        const bytes = await bridge.invoke("plugin:fs|read_file", { path });
        if (bytes instanceof Uint8Array) return bytes;
        if (Array.isArray(bytes)) return Uint8Array.from(bytes as number[]);
        throw "read_file answered no bytes";
      },
    }));
  return files.length === 0 ? null : files;
}

// Opens an already checked http(s) address outside the interface.
export function openLink(deps: PluginDeps, url: string): void {
  if (bridgeTransport(deps.bridge) === "window") {
    deps.bridge!.invoke("plugin:shell|open", { path: url }).catch((err) => console.error("Failed to open URL:", err));
  } else {
    deps.win.open(url, "_blank", "noopener,noreferrer");
  }
}

// Sends a system notification; answers whether it was really sent.
export async function sendNotification(deps: PluginDeps, title: string, body: string): Promise<boolean> {
  if (bridgeTransport(deps.bridge) !== "window") return false;
  const bridge = deps.bridge!;
  try {
    let granted = (await bridge.invoke("plugin:notification|is_permission_granted", {})) === true;
    if (!granted) granted = (await bridge.invoke("plugin:notification|request_permission", {})) === "granted";
    if (!granted) return false;
    await bridge.invoke("plugin:notification|notify", { options: { title, body } });
    return true;
  } catch {
    return false;
  }
}
