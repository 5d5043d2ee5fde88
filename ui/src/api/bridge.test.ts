// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

import { createHttpBridge, takeBridgeToken, TOKEN_STORAGE_KEY, utf8Length } from "./bridge";

class FakeEventSource {
  static last: FakeEventSource | null = null;
  static made = 0;
  url: string;
  readyState = 0;
  handlers = new Map<string, Set<(e: MessageEvent) => void>>();
  constructor(url: string) {
    this.url = url;
    FakeEventSource.last = this;
    FakeEventSource.made++;
  }
  open() {
    this.readyState = 1;
    this.fire("open", "");
  }
  refuse() {
    this.readyState = 2;
    this.fire("error", "");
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

function bridgeWith(answer: (url: string, init: RequestInit) => Response, win?: EventTarget & { document: { visibilityState: string } }) {
  const fetcher = vi.fn(async (url: string, init: RequestInit) => answer(url, init));
  const bridge = createHttpBridge("tok", {
    fetch: fetcher as unknown as typeof fetch,
    EventSource: FakeEventSource as unknown as typeof EventSource,
    origin: "http://127.0.0.1:4000",
    win: win as unknown as Window,
  });
  return { bridge, fetcher };
}

const ok = () => new Response(JSON.stringify({ ok: true, value: null }));

describe("HTTP bridge", () => {
  it("posts the command with the token and unwraps the envelope", async () => {
    const { bridge, fetcher } = bridgeWith(() => new Response(JSON.stringify({ ok: true, value: { a: 1 } })));
    await expect(bridge.invoke("get_notes", { limit: 5 })).resolves.toEqual({ a: 1 });
    const [url, init] = fetcher.mock.calls[0];
    expect(url).toBe("http://127.0.0.1:4000/ipc/get_notes");
    expect((init.headers as Record<string, string>).Authorization).toBe("Bearer tok");
    expect(init.body).toBe('{"limit":5}');
  });

  // A body in pieces, as a large answer arrives.
  const chunked = (pieces: string[], status = 200) =>
    new Response(
      new ReadableStream({
        start(c) {
          for (const p of pieces) c.enqueue(new TextEncoder().encode(p));
          c.close();
        },
      }),
      { status },
    );

  it.each([
    ["a success, never parsed (its value is cut short here)", () => new Response('{"ok":true,"value":{"cells":{"A1":'), null],
    ["a success whose first bytes come in pieces", () => chunked(['{"o', 'k":t', 'rue,"value":[', "1,2]}"]), null],
    ["a success of a bare null", () => new Response('{"ok":true}'), null],
    ["an error, with its text", () => chunked(['{"ok":false,', '"error":"Update spreadsheet"}']), "Update spreadsheet"],
    ["an answer that is no envelope", () => new Response("Bad gateway", { status: 502 }), "Bridge error 502: Bad gateway"],
  ])("a call whose answer is not read: %s", async (_, answer, rejection) => {
    const { bridge } = bridgeWith(answer);
    const call = bridge.invoke("update_spreadsheet_cmd", { id: "w" }, { answer: false });
    if (rejection === null) await expect(call).resolves.toBeNull();
    else await expect(call).rejects.toBe(rejection);
  });

  it.each([
    ["a short success: its whole text", () => new Response('{"ok":true,"value":{"updated_at":"T1"}}'), '{"ok":true,"value":{"updated_at":"T1"}}'],
    [
      "a long success in pieces: only its end, a character cut at the front read as U+FFFD",
      () => chunked(['{"ok":true,"value":{"data":"', "é".repeat(3000), '","upd', 'ated_at":"T2"}}']),
      `${"é".repeat(512 - '","updated_at":"T2"}}'.length)}","updated_at":"T2"}}`,
    ],
  ])("a call that reads its answer's end: %s", async (_, answer, tail) => {
    const { bridge } = bridgeWith(answer);
    await expect(bridge.invoke("update_spreadsheet_cmd", { id: "w" }, { answer: "tail" })).resolves.toBe(tail);
  });

  it("a call that reads its answer's end still rejects with a failure's text", async () => {
    const { bridge } = bridgeWith(() => chunked(['{"ok":false,', '"error":"Changed elsewhere: x"}']));
    await expect(bridge.invoke("update_spreadsheet_cmd", { id: "w" }, { answer: "tail" })).rejects.toBe("Changed elsewhere: x");
  });

  it("sends arguments written as JSON text as they stand", async () => {
    const { bridge, fetcher } = bridgeWith(ok);
    await bridge.invoke("update_spreadsheet_cmd", { ignored: true }, { argsJson: '{"id":"w","data":{"cells":{}}}' });
    expect(fetcher.mock.calls[0][1].body).toBe('{"id":"w","data":{"cells":{}}}');
  });

  it("reads the answer of a call that does not say otherwise", async () => {
    const { bridge } = bridgeWith(() => chunked(['{"ok":true,', '"value":{"id":"w"}}']));
    await expect(bridge.invoke("update_spreadsheet_cmd", { id: "w" })).resolves.toEqual({ id: "w" });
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

  it("names its transport", () => {
    expect(bridgeWith(ok).bridge.transport).toBe("http");
  });

  it("delivers events by name until unlistened", async () => {
    const { bridge } = bridgeWith(() => new Response("{}"));
    const seen: unknown[] = [];
    const listening = bridge.listen("chat-event", (e) => seen.push(e.payload));
    FakeEventSource.last!.open();
    const stop = await listening;
    const source = FakeEventSource.last!;
    expect(source.url).toBe("http://127.0.0.1:4000/events?token=tok");
    source.fire("chat-event", '{"tab_id":"t","event_type":"delta"}');
    source.fire("notes-changed", "null");
    stop();
    source.fire("chat-event", '{"late":true}');
    expect(seen).toEqual([{ tab_id: "t", event_type: "delta" }]);
  });
});

describe("HTTP bridge listen", () => {
  it("resolves only once the stream is open, and later listeners at once", async () => {
    const { bridge } = bridgeWith(ok);
    let resolved = false;
    const first = bridge.listen("update-available", () => {}).then(() => (resolved = true));
    await Promise.resolve();
    await Promise.resolve();
    expect(resolved).toBe(false);
    FakeEventSource.last!.open();
    await first;
    expect(resolved).toBe(true);
    const made = FakeEventSource.made;
    await bridge.listen("update-status", () => {});
    expect(FakeEventSource.made).toBe(made);
  });

  it("gives up waiting on a refused stream and opens a new one for the next listener", async () => {
    const { bridge } = bridgeWith(ok);
    const seen: unknown[] = [];
    const first = bridge.listen("notes-changed", (e) => seen.push(e.payload));
    FakeEventSource.last!.refuse();
    await first;
    const before = FakeEventSource.last!;
    const second = bridge.listen("documents-changed", () => {});
    const after = FakeEventSource.last!;
    expect(after).not.toBe(before);
    after.open();
    await second;
    // The earlier listener moved to the new stream.
    after.fire("notes-changed", '"again"');
    expect(seen).toEqual(["again"]);
  });
});

describe("HTTP bridge while the page is left", () => {
  function page() {
    const target = new EventTarget() as EventTarget & { document: { visibilityState: string } };
    target.document = { visibilityState: "visible" };
    return target;
  }
  const keepalive = (fetcher: ReturnType<typeof vi.fn>, n: number) => (fetcher.mock.calls[n][1] as RequestInit).keepalive === true;

  it("sends small calls as keepalive during pagehide, beforeunload and hidden, and plain ones otherwise", async () => {
    const win = page();
    const { bridge, fetcher } = bridgeWith(ok, win);
    await bridge.invoke("update_note", { id: "n" });
    win.dispatchEvent(new Event("pagehide"));
    await bridge.invoke("update_note", { id: "n" });
    win.dispatchEvent(new Event("pageshow"));
    await bridge.invoke("update_note", { id: "n" });
    win.dispatchEvent(new Event("beforeunload"));
    await bridge.invoke("update_note", { id: "n" });
    win.dispatchEvent(new Event("pageshow"));
    win.document.visibilityState = "hidden";
    win.dispatchEvent(new Event("visibilitychange"));
    await bridge.invoke("update_note", { id: "n" });
    win.document.visibilityState = "visible";
    win.dispatchEvent(new Event("visibilitychange"));
    await bridge.invoke("update_note", { id: "n" });
    expect([0, 1, 2, 3, 4, 5].map((n) => keepalive(fetcher, n))).toEqual([false, true, false, true, true, false]);
  });

  it("sends a body of 64 KiB or more as an ordinary request", async () => {
    const win = page();
    const { bridge, fetcher } = bridgeWith(ok, win);
    win.dispatchEvent(new Event("pagehide"));
    // {"content":"…"} is 14 bytes besides the text.
    await bridge.invoke("update_note", { content: "x".repeat(64 * 1024 - 15) });
    await bridge.invoke("update_note", { content: "x".repeat(64 * 1024 - 14) });
    // Multi-byte text is measured in bytes, not characters.
    await bridge.invoke("update_note", { content: "é".repeat(40 * 1024) });
    // A character outside the BMP is two units but four bytes, not six.
    await bridge.invoke("update_note", { content: "😀".repeat(16380) + "x" });
    await bridge.invoke("update_note", { content: "😀".repeat(16380) + "xx" });
    expect([0, 1, 2, 3, 4].map((n) => keepalive(fetcher, n))).toEqual([true, false, false, true, false]);
  });

  it.each([
    ["", 0],
    ["plain", 5],
    ["é", 2],
    ["€", 3],
    ["😀", 4],
    ["a😀b", 6],
    ["\ud83d", 3],
    ["\ude00", 3],
    ["\ude00\ud83d", 6],
    ["x\ud83dy", 5],
  ])("measures %j as %i UTF-8 bytes, as it is sent", (text, bytes) => {
    expect(utf8Length(text)).toBe(bytes);
    expect(new TextEncoder().encode(text).length).toBe(bytes);
  });

  it("retries without keepalive when the browser refuses one", async () => {
    const win = page();
    const fetcher = vi.fn(async (_url: string, init: RequestInit) => {
      if (init.keepalive) throw new TypeError("Failed to fetch");
      return ok();
    });
    const bridge = createHttpBridge("tok", {
      fetch: fetcher as unknown as typeof fetch,
      EventSource: FakeEventSource as unknown as typeof EventSource,
      origin: "http://127.0.0.1:4000",
      win: win as unknown as Window,
    });
    win.dispatchEvent(new Event("pagehide"));
    await expect(bridge.invoke("update_note", { id: "n" })).resolves.toBeNull();
    expect(fetcher).toHaveBeenCalledTimes(2);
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
