// The bridge object through which the page reaches the backend. Inside
// the application window the window shell injects it as
// `window.__LUMRA_IPC__` before any page script runs. When the page is
// served by `lumra-ai --headless` instead, this module builds the same
// object over HTTP: commands as POST /ipc/<command>, events as
// server-sent events from /events, authorised by the per-launch token
// that the page finds in its URL fragment (#token=...).
//
// The loopback bridge has none of the window shell's plugins; the object
// names its transport so that link opening, file picking and
// notifications take their browser forms there (see ./plugins).

import type { CommandName } from "./commands";

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type BridgeTransport = "window" | "http";

// What the bridge carries: the backend's commands, and in the window the
// shell's own plugins (file dialog, links, notifications) by "plugin:…".
export type PluginCommand = `plugin:${string}`;
export type BridgeCommand = CommandName | PluginCommand;

export interface InvokeOptions {
  /**
   * False when the caller does not read the answer: a success then
   * resolves with null and its value is never parsed (a stored workbook
   * answers with all its cells, megabytes for a large one). "tail" when it
   * reads only what the answer ends with: a success resolves with the last
   * ANSWER_TAIL_CHARS characters of the answer's text, unparsed (a stored
   * record ends with its `updated_at`).
   */
  answer?: boolean | "tail";
  /**
   * The argument object already written as JSON text, sent as it stands
   * in place of `args`: a caller that writes a large argument itself, piece
   * by piece, keeps what did not change since its last call. A Blob of that
   * text is sent without being copied into a string first (the browser
   * takes a multi-megabyte string body hundreds of milliseconds to send,
   * a Blob made of kept pieces almost nothing).
   */
  argsJson?: string | Blob;
}

/** How much of a success answer's end a call with `answer: "tail"` receives. */
export const ANSWER_TAIL_CHARS = 512;

export interface LumraBridge {
  // "http" for the loopback bridge; the window shell's object has no such
  // field, which reads as "window".
  readonly transport?: BridgeTransport;
  // Resolves with the command's answer; rejects with its error text.
  invoke(cmd: BridgeCommand, args?: unknown, options?: InvokeOptions): Promise<unknown>;
  // Calls `handler` for every event of that name; resolves with a
  // function that stops it, once events of that name can arrive.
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

// How every success envelope begins: the backend writes "ok" first.
const SUCCESS_START = '{"ok":true';

// Bytes of a success kept for its tail: the most a character takes in
// UTF-8, times the characters wanted.
const TAIL_BYTES = ANSWER_TAIL_CHARS * 4;

function lastBytes(chunks: Uint8Array[], count: number): Uint8Array {
  const total = chunks.reduce((n, c) => n + c.length, 0);
  const out = new Uint8Array(Math.min(count, total));
  let at = out.length;
  for (let i = chunks.length - 1; i >= 0 && at > 0; i--) {
    const c = chunks[i];
    const take = Math.min(c.length, at);
    out.set(c.subarray(c.length - take), at - take);
    at -= take;
  }
  return out;
}

const SUCCESS_BYTES = new TextEncoder().encode(SUCCESS_START);

/** Whether the first bytes of these chunks are a success envelope's; null while too few have come. */
function startsAsSuccess(chunks: Uint8Array[]): boolean | null {
  let seen = 0;
  for (const c of chunks) {
    for (let i = 0; i < c.length && seen < SUCCESS_BYTES.length; i++, seen++) if (c[i] !== SUCCESS_BYTES[seen]) return false;
    if (seen === SUCCESS_BYTES.length) return true;
  }
  return null;
}

/**
 * The answer's text, unless its first bytes show a success: then the rest
 * is read through without being decoded or parsed, and the answer is
 * `success` (null), or with `tail` the success's last characters.
 */
async function textUnlessSuccess(res: Response, tail: boolean): Promise<{ text: string } | { success: string | null }> {
  const reader = res.body?.getReader();
  if (!reader) {
    const text = await res.text();
    if (!text.startsWith(SUCCESS_START)) return { text };
    return { success: tail ? text.slice(-ANSWER_TAIL_CHARS) : null };
  }
  // Every chunk until the answer shows what it is; then, for a success, only the last few.
  let chunks: Uint8Array[] = [];
  let kept = 0;
  let success: boolean | null = null;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (success === true && !tail) continue;
    chunks.push(value);
    kept += value.length;
    if (success === null) success = startsAsSuccess(chunks);
    if (success === true) while (chunks.length > 1 && kept - chunks[0].length >= TAIL_BYTES) kept -= chunks.shift()!.length;
  }
  if (success !== true) return { text: new TextDecoder().decode(lastBytes(chunks, kept)) };
  if (!tail) return { success: null };
  // A character cut at the front of the kept bytes decodes as U+FFFD; only the end is read.
  const end = new TextDecoder().decode(lastBytes(chunks, TAIL_BYTES));
  chunks = [];
  return { success: end.slice(-ANSWER_TAIL_CHARS) };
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

export function bridgeTransport(bridge: LumraBridge | undefined): BridgeTransport | null {
  if (!bridge) return null;
  return bridge.transport === "http" ? "http" : "window";
}

export interface HttpBridgeDeps {
  fetch: typeof fetch;
  EventSource: typeof EventSource;
  origin: string;
  // The page whose leaving makes calls keepalive; absent in unit tests
  // that do not need it.
  win?: Pick<Window, "addEventListener"> & { document?: Pick<Document, "visibilityState"> };
}

// Chromium keeps a request alive past the page's end only under this
// many body bytes (all keepalive requests in flight share the budget).
export const KEEPALIVE_BODY_LIMIT = 64 * 1024;

/** Bytes `text` takes as UTF-8, as fetch sends it (a lone surrogate as U+FFFD). */
export function utf8Length(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

// Each UTF-16 unit takes one to three bytes, so most bodies are decided by their length alone.
function bodyBytesUnder(body: ArrayBuffer | string | Blob, limit: number): boolean {
  if (body instanceof Blob) return body.size < limit;
  if (typeof body !== "string") return body.byteLength < limit;
  if (body.length >= limit) return false;
  if (body.length * 3 < limit) return true;
  return utf8Length(body) < limit;
}

export function createHttpBridge(token: string, deps: HttpBridgeDeps): LumraBridge {
  const auth = `Bearer ${token}`;
  let source: EventSource | null = null;
  let opened: Promise<void> | null = null;
  const listeners = new Map<string, Map<number, (e: MessageEvent) => void>>();
  let nextId = 1;

  // While the page is being left, calls travel as keepalive requests so
  // that the saves the shell flushes then still reach the backend after
  // the tab is gone. Hidden counts too: the shell flushes on it, and a
  // closing tab turns hidden before its pagehide.
  let leaving = false;
  if (deps.win) {
    const leave = () => {
      leaving = true;
    };
    deps.win.addEventListener("pagehide", leave, { capture: true });
    deps.win.addEventListener("beforeunload", leave, { capture: true });
    deps.win.addEventListener("pageshow", () => (leaving = false), { capture: true });
    deps.win.addEventListener(
      "visibilitychange",
      () => (leaving = deps.win?.document?.visibilityState === "hidden"),
      { capture: true },
    );
  }

  // One stream for every listener. `opened` settles when the stream is
  // live (the backend then holds this client, so no later event is lost)
  // or when it was refused for good; a closed stream is opened anew.
  function events(): Promise<void> {
    if (source && opened && source.readyState !== 2) return opened;
    const es = new deps.EventSource(`${deps.origin}/events?token=${encodeURIComponent(token)}`);
    source = es;
    for (const [event, set] of listeners) for (const fn of set.values()) es.addEventListener(event, fn as EventListener);
    opened = new Promise<void>((resolve) => {
      if (es.readyState === 1) return resolve();
      es.addEventListener("open", () => resolve());
      es.addEventListener("error", () => {
        if (es.readyState === 2) resolve();
      });
    });
    return opened;
  }

  async function invoke(cmd: string, args?: unknown, options?: InvokeOptions): Promise<unknown> {
    let body: ArrayBuffer | string | Blob;
    let type: string;
    if (isBytes(args)) {
      // A copy, so the body is a plain ArrayBuffer whatever the view shares.
      const view = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      body = view.slice().buffer as ArrayBuffer;
      type = "application/octet-stream";
    } else {
      const written = options?.argsJson;
      body = typeof written === "string" || written instanceof Blob ? written : JSON.stringify(args ?? {});
      type = "application/json";
    }
    const url = `${deps.origin}/ipc/${encodeURIComponent(cmd)}`;
    const init: RequestInit = { method: "POST", headers: { Authorization: auth, "Content-Type": type }, body };
    let res: Response;
    // Measured only while leaving: a large workbook's body is megabytes, and
    // sizing it on every save stalls the page.
    if (leaving && bodyBytesUnder(body, KEEPALIVE_BODY_LIMIT)) {
      try {
        res = await deps.fetch(url, { ...init, keepalive: true });
      } catch {
        // Over the shared keepalive budget: an ordinary request still has
        // a chance while the page lasts.
        res = await deps.fetch(url, init);
      }
    } else {
      res = await deps.fetch(url, init);
    }
    let text: string;
    if (options?.answer === false || options?.answer === "tail") {
      const read = await textUnlessSuccess(res, options.answer === "tail");
      if ("success" in read) return read.success;
      text = read.text;
    } else {
      text = await res.text();
    }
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
    const live = events();
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event)!.set(id, fn);
    source!.addEventListener(event, fn as EventListener);
    return live.then(() => () => unlisten(event, id));
  }

  return Object.freeze({ transport: "http" as const, invoke, listen, unlisten });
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
    win,
  });
  Object.defineProperty(win, "__LUMRA_IPC__", { value: bridge, writable: false, configurable: false });
  return bridge;
}
