// The one way the interface calls the backend: by command name with a
// camelCase argument object, over the bridge object when there is one
// (the application window, or the loopback bridge of --headless), else
// over the REST routes.
import { ensureBridge, type LumraBridge } from "./bridge";
import { callRest, type Args } from "./rest";

const bridge: LumraBridge | undefined = typeof window === "undefined" ? undefined : ensureBridge(window);

// True when the bridge object is present; computed once, at load.
export const inAppWindow: boolean = bridge !== undefined;

// Keys left undefined are dropped; an explicit null travels as null.
function definedOnly(args: Args | undefined): Args {
  const out: Args = {};
  for (const [k, v] of Object.entries(args ?? {})) if (v !== undefined) out[k] = v;
  return out;
}

export function callBackend<T = unknown>(command: string, args?: Args): Promise<T> {
  if (bridge) return bridge.invoke(command, definedOnly(args)) as Promise<T>;
  return callRest(command, args) as Promise<T>;
}

// Normalised http(s) address, or null when the text is not one.
export function normalizeExternalUrl(url: string | null | undefined): string | null {
  if (!url) return null;
  let text = url.trim();
  if (!/^[a-z][a-z0-9+.-]*:/i.test(text)) text = `https://${text}`;
  let parsed: URL;
  try {
    parsed = new URL(text);
  } catch {
    return null;
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return null;
  return parsed.href;
}

// Opens an address outside the interface; never throws.
export function openExternalUrl(url: string | null | undefined): void {
  const target = normalizeExternalUrl(url);
  if (!target) return;
  if (bridge) {
    bridge.invoke("plugin:shell|open", { path: target }).catch((err) => console.error("Failed to open URL:", err));
  } else {
    window.open(target, "_blank", "noopener,noreferrer");
  }
}

// Subscribes to a backend event; resolves with the function that stops it.
// Outside the window (no bridge) no events arrive.
export function listenBackend<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  if (!bridge) return Promise.resolve(() => {});
  return bridge.listen(event, (e) => handler(e.payload as T));
}
