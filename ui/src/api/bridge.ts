// The bridge object through which the page reaches the backend. Inside
// the application window the window shell injects it as
// `window.__LUMRA_IPC__` before any page script runs. When the page is
// served by `lumra-ai --headless` instead, this module builds the same
// object over HTTP: commands as POST /ipc/<command>, events as
// server-sent events from /events, authorised by the per-launch token
// that the page finds in its URL fragment (#token=...).

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface LumraBridge {
  // Resolves with the command's answer; rejects with its error text.
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  // Calls `handler` for every event of that name; resolves with a
  // function that stops it.
  listen(event: string, handler: (event: BridgeEvent) => void): Promise<() => void>;
  unlisten(event: string, id: number): void;
}

declare global {
  interface Window {
    __LUMRA_IPC__?: LumraBridge;
  }
}

export const TOKEN_STORAGE_KEY = "lumra_bridge_token";

interface Envelope {
  ok: boolean;
  value?: unknown;
  error?: string;
}

// The token from the fragment (then removed from the address bar, so it is
// not kept in history or shown), else the one this tab stored earlier.
export function takeBridgeToken(win: Window = window): string | null {
  const match = /(?:^#|&)token=([^&]+)/.exec(win.location.hash);
  if (match) {
    const token = decodeURIComponent(match[1]);
    try {
      win.sessionStorage.setItem(TOKEN_STORAGE_KEY, token);
    } catch {
      // Storage may be unavailable; the token still serves this load.
    }
    const rest = win.location.hash.replace(/(?:^#|&)token=[^&]+/, "").replace(/^&/, "");
    win.history.replaceState(win.history.state, "", win.location.pathname + win.location.search + (rest ? `#${rest}` : ""));
    return token;
  }
  try {
    return win.sessionStorage.getItem(TOKEN_STORAGE_KEY);
  } catch {
    return null;
  }
}

function isBytes(args: unknown): args is ArrayBuffer | ArrayBufferView {
  return args instanceof ArrayBuffer || ArrayBuffer.isView(args);
}

export interface HttpBridgeDeps {
  fetch: typeof fetch;
  EventSource: typeof EventSource;
  origin: string;
}

export function createHttpBridge(token: string, deps: HttpBridgeDeps): LumraBridge {
  const auth = `Bearer ${token}`;
  let source: EventSource | null = null;
  const listeners = new Map<string, Map<number, (e: MessageEvent) => void>>();
  let nextId = 1;

  function events(): EventSource {
    if (!source) source = new deps.EventSource(`${deps.origin}/events?token=${encodeURIComponent(token)}`);
    return source;
  }

  async function invoke(cmd: string, args?: unknown): Promise<unknown> {
    let body: BodyInit;
    let type: string;
    if (isBytes(args)) {
      // A copy, so the body is a plain ArrayBuffer whatever the view shares.
      const view = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      body = view.slice().buffer as ArrayBuffer;
      type = "application/octet-stream";
    } else {
      body = JSON.stringify(args ?? {});
      type = "application/json";
    }
    const res = await deps.fetch(`${deps.origin}/ipc/${encodeURIComponent(cmd)}`, {
      method: "POST",
      headers: { Authorization: auth, "Content-Type": type },
      body,
    });
    const text = await res.text();
    let envelope: Envelope;
    try {
      envelope = JSON.parse(text) as Envelope;
    } catch {
      throw `Bridge error ${res.status}: ${text}`;
    }
    if (envelope.ok) return envelope.value === undefined ? null : envelope.value;
    throw envelope.error ?? `Bridge error ${res.status}`;
  }

  function unlisten(event: string, id: number): void {
    const set = listeners.get(event);
    const fn = set?.get(id);
    if (!set || !fn) return;
    set.delete(id);
    source?.removeEventListener(event, fn as EventListener);
  }

  function listen(event: string, handler: (e: BridgeEvent) => void): Promise<() => void> {
    const id = nextId++;
    const fn = (message: MessageEvent) => {
      let payload: unknown;
      try {
        payload = JSON.parse(message.data as string);
      } catch {
        return;
      }
      try {
        handler({ event, id, payload });
      } catch (err) {
        console.error(`event listener for ${event} failed:`, err);
      }
    };
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event)!.set(id, fn);
    events().addEventListener(event, fn as EventListener);
    return Promise.resolve(() => unlisten(event, id));
  }

  return Object.freeze({ invoke, listen, unlisten });
}

// The bridge of this page: the window shell's, else the HTTP one when the
// page holds a bridge token, else none (a plain browser tab).
export function ensureBridge(win: Window = window): LumraBridge | undefined {
  if (win.__LUMRA_IPC__) return win.__LUMRA_IPC__;
  const token = takeBridgeToken(win);
  if (!token) return undefined;
  const bridge = createHttpBridge(token, {
    fetch: win.fetch.bind(win),
    EventSource: (win as unknown as { EventSource: typeof EventSource }).EventSource,
    origin: win.location.origin,
  });
  Object.defineProperty(win, "__LUMRA_IPC__", { value: bridge, writable: false, configurable: false });
  return bridge;
}
