// The one way the interface calls the backend: by command name with a
// camelCase argument object, over the bridge object when there is one
// (the application window, or the loopback bridge of --headless), else
// over the REST routes.
import { bridgeTransport, ensureBridge, type BridgeTransport, type InvokeOptions, type LumraBridge } from "./bridge";
import { openLink, pickFiles as pickWith, sendNotification as notifyWith, type PickedFile, type PickOptions } from "./plugins";
import type { CommandArgs, CommandName } from "./commands";
import { callRest, type Args } from "./rest";

const bridge: LumraBridge | undefined = typeof window === "undefined" ? undefined : ensureBridge(window);

// "window", "http" (the loopback bridge) or null (no bridge).
export const transport: BridgeTransport | null = bridgeTransport(bridge);

// The page's bridge object itself, for the few callers that use it
// directly rather than through callBackend.
export function pageBridge(): LumraBridge | undefined {
  return bridge;
}

// True when the bridge object is present; computed once, at load.
export const inAppWindow: boolean = bridge !== undefined;

// Keys left undefined are dropped; an explicit null travels as null.
function definedOnly(args: Args | undefined): Args {
  const out: Args = {};
  for (const [k, v] of Object.entries(args ?? {})) if (v !== undefined) out[k] = v;
  return out;
}

export function callBackend<T = unknown, C extends CommandName = CommandName>(command: C, args?: CommandArgs[C] & Args, options?: InvokeOptions): Promise<T> {
  if (bridge) return bridge.invoke(command, definedOnly(args), options) as Promise<T>;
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
  openLink({ bridge, win: window }, target);
}

// The file dialog (or, over the loopback bridge, the browser's file input).
export function pickFiles(options?: PickOptions): Promise<PickedFile[] | null> {
  return pickWith({ bridge, win: window }, options);
}

// A system notification; answers whether it was sent.
export function sendNotification(title: string, body: string): Promise<boolean> {
  return notifyWith({ bridge, win: window }, title, body);
}

// Subscribes to a backend event; resolves with the function that stops it.
// Outside the window (no bridge) no events arrive.
export function listenBackend<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  if (!bridge) return Promise.resolve(() => {});
  return bridge.listen(event, (e) => handler(e.payload as T));
}
