// A bridge object for interface tests: commands answer from per-test
// handlers (others fail as a backend without that command does), every
// call is recorded, and events are emitted by the test.
import { ANSWER_TAIL_CHARS, type BridgeEvent, type InvokeOptions, type LumraBridge } from "../api/bridge";

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge extends LumraBridge {
  calls: [string, Record<string, unknown>][];
  on(cmd: string, handler: Handler): void;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  reset(): void;
  callsOf(cmd: string): Record<string, unknown>[];
}

// jsdom's Blob has no text(); its FileReader reads one.
function blobText(blob: Blob): Promise<string> {
  if (typeof blob.text === "function") return blob.text();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(blob);
  });
}

export function createFakeBridge(): FakeBridge {
  let handlers = new Map<string, Handler>();
  let listeners = new Map<string, Map<number, (e: BridgeEvent) => void>>();
  let nextId = 1;
  const fake: FakeBridge = {
    calls: [],
    // Arguments written as JSON text and answers read by their end, as the real bridges have them.
    async invoke(cmd: string, args?: unknown, options?: InvokeOptions) {
      const written = options?.argsJson;
      const text = typeof written === "string" ? written : written !== undefined ? await blobText(written) : null;
      const a = (text !== null ? JSON.parse(text) : (args ?? {})) as Record<string, unknown>;
      fake.calls.push([cmd, a]);
      const h = handlers.get(cmd);
      if (!h) throw `Command ${cmd} not found`;
      const answer = await h(a);
      return options?.answer === "tail" ? JSON.stringify({ ok: true, value: answer ?? null }).slice(-ANSWER_TAIL_CHARS) : answer;
    },
    async listen(event, handler) {
      const id = nextId++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event)!.set(id, handler);
      return () => fake.unlisten(event, id);
    },
    unlisten(event, id) {
      listeners.get(event)?.delete(id);
    },
    on(cmd, handler) {
      handlers.set(cmd, handler);
    },
    emit(event, payload) {
      for (const [id, fn] of listeners.get(event) ?? []) fn({ event, id, payload });
    },
    listenerCount(event) {
      return listeners.get(event)?.size ?? 0;
    },
    reset() {
      handlers = new Map();
      listeners = new Map();
      fake.calls = [];
    },
    callsOf(cmd) {
      return fake.calls.filter(([c]) => c === cmd).map(([, a]) => a);
    },
  };
  return fake;
}

declare global {
  interface Window {
    __TEST_BRIDGE__?: FakeBridge;
  }
}

// The fake that the page's api layer found at load (see setup.ts).
export function testBridge(): FakeBridge {
  const b = window.__TEST_BRIDGE__;
  if (!b) throw new Error("no test bridge: the test needs the jsdom environment");
  return b;
}
