// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

import { createHttpBridge, takeBridgeToken, TOKEN_STORAGE_KEY } from "./bridge";

class FakeEventSource {
  static last: FakeEventSource | null = null;
  url: string;
  handlers = new Map<string, Set<(e: MessageEvent) => void>>();
  constructor(url: string) {
    this.url = url;
    FakeEventSource.last = this;
  }
  addEventListener(name: string, fn: (e: MessageEvent) => void) {
    if (!this.handlers.has(name)) this.handlers.set(name, new Set());
    this.handlers.get(name)!.add(fn);
  }
  removeEventListener(name: string, fn: (e: MessageEvent) => void) {
    this.handlers.get(name)?.delete(fn);
  }
  fire(name: string, data: string) {
    for (const fn of this.handlers.get(name) ?? []) fn(new MessageEvent(name, { data }));
  }
}

function bridgeWith(answer: (url: string, init: RequestInit) => Response) {
  const fetcher = vi.fn(async (url: string, init: RequestInit) => answer(url, init));
  const bridge = createHttpBridge("tok", {
    fetch: fetcher as unknown as typeof fetch,
    EventSource: FakeEventSource as unknown as typeof EventSource,
    origin: "http://127.0.0.1:4000",
  });
  return { bridge, fetcher };
}

describe("HTTP bridge", () => {
  it("posts the command with the token and unwraps the envelope", async () => {
    const { bridge, fetcher } = bridgeWith(() => new Response(JSON.stringify({ ok: true, value: { a: 1 } })));
    await expect(bridge.invoke("get_notes", { limit: 5 })).resolves.toEqual({ a: 1 });
    const [url, init] = fetcher.mock.calls[0];
    expect(url).toBe("http://127.0.0.1:4000/ipc/get_notes");
    expect((init.headers as Record<string, string>).Authorization).toBe("Bearer tok");
    expect(init.body).toBe('{"limit":5}');
  });

  it("rejects with the command's error text unchanged", async () => {
    const { bridge } = bridgeWith(() => new Response(JSON.stringify({ ok: false, error: "Local store not initialized" })));
    await expect(bridge.invoke("get_notes")).rejects.toBe("Local store not initialized");
  });

  it("sends byte buffers as a bytes payload and no args as {}", async () => {
    const { bridge, fetcher } = bridgeWith(() => new Response(JSON.stringify({ ok: true, value: null })));
    await bridge.invoke("diag_clear");
    expect(fetcher.mock.calls[0][1].body).toBe("{}");
    await bridge.invoke("save_image", new Uint8Array([1, 2]));
    expect((fetcher.mock.calls[1][1].headers as Record<string, string>)["Content-Type"]).toBe("application/octet-stream");
  });

  it("delivers events by name until unlistened", async () => {
    const { bridge } = bridgeWith(() => new Response("{}"));
    const seen: unknown[] = [];
    const stop = await bridge.listen("chat-event", (e) => seen.push(e.payload));
    const source = FakeEventSource.last!;
    expect(source.url).toBe("http://127.0.0.1:4000/events?token=tok");
    source.fire("chat-event", '{"tab_id":"t","event_type":"delta"}');
    source.fire("notes-changed", "null");
    stop();
    source.fire("chat-event", '{"late":true}');
    expect(seen).toEqual([{ tab_id: "t", event_type: "delta" }]);
  });
});

describe("bridge token", () => {
  it("is taken from the fragment, stored for the tab and removed from the address", () => {
    window.history.replaceState(null, "", "/chat?x=1#token=abc123");
    expect(takeBridgeToken(window)).toBe("abc123");
    expect(window.location.hash).toBe("");
    expect(window.location.search).toBe("?x=1");
    expect(window.sessionStorage.getItem(TOKEN_STORAGE_KEY)).toBe("abc123");
    // A reload keeps working from the stored token.
    expect(takeBridgeToken(window)).toBe("abc123");
  });
});
