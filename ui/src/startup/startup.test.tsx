// @vitest-environment jsdom
// The model start-up overlay, on fake timers.
import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { GAVE_UP_TEXT, overlayHeading, ROTATING_LINES, SLOW_TEXT, type StartupView } from "./overlayText";
import { StartupOverlay } from "./StartupOverlay";
import { useModelStartup } from "./useModelStartup";

function Page({ bridge }: { bridge: FakeBridge }) {
  const view = useModelStartup({
    invoke: (cmd, args) => bridge.invoke(cmd, args),
    listen: (event, handler) => bridge.listen(event, (e) => handler(e.payload)),
  });
  return view.initializing ? <StartupOverlay view={view} /> : <h2>How can I help?</h2>;
}

const heading = () => screen.queryByRole("heading")?.textContent ?? "";
const advance = async (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

async function mount(bridge: FakeBridge) {
  render(<Page bridge={bridge} />);
  await advance(0);
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("start-up overlay", () => {
  it("gives way to the empty state when the model is ready at the first check", async () => {
    const bridge = createFakeBridge();
    bridge.on("check_model_exists", () => ({ exists: true }));
    bridge.on("is_model_ready", () => true);
    await mount(bridge);
    expect(heading()).toBe("How can I help?");
    expect(bridge.callsOf("model_startup_status")).toHaveLength(0);
  });

  it("rotates its line at 6, 12 and 18 s and cycles the dots every 1.2 s while starting", async () => {
    const bridge = createFakeBridge();
    bridge.on("check_model_exists", () => ({ exists: true }));
    bridge.on("is_model_ready", () => false);
    bridge.on("model_startup_status", () => ({ stage: "starting", server_ready: false }));
    await mount(bridge);
    const line = () => heading().replace(/\.+$/, "");
    const dots = () => /\.*$/.exec(heading())![0].length;
    expect([line(), dots()]).toEqual([ROTATING_LINES[0], 1]);
    await advance(1200);
    expect(dots()).toBe(2);
    await advance(4799);
    expect(line()).toBe(ROTATING_LINES[0]);
    await advance(1);
    expect(line()).toBe(ROTATING_LINES[1]);
    await advance(6000);
    expect(line()).toBe(ROTATING_LINES[2]);
    await advance(6000);
    expect(line()).toBe(ROTATING_LINES[0]);
  });

  it("follows polled stages, shows the slow text from 180 s and leaves on server_ready", async () => {
    const bridge = createFakeBridge();
    let stage = { stage: "loading", server_ready: false };
    bridge.on("check_model_exists", () => Promise.reject("Command check_model_exists not found"));
    bridge.on("model_startup_status", () => stage);
    await mount(bridge);
    expect(heading()).toMatch(/^Waking up your local AI/);
    await advance(179_000);
    expect(heading()).not.toBe(SLOW_TEXT);
    await advance(1000);
    expect(heading()).toBe(SLOW_TEXT);
    stage = { stage: "ready", server_ready: true };
    await advance(700);
    expect(heading()).toBe("How can I help?");
    const polls = bridge.callsOf("model_startup_status").length;
    await advance(5000);
    expect(bridge.callsOf("model_startup_status")).toHaveLength(polls);
  });

  it("says the model could not start once every poll for 10 s read failed, ahead of the slow text, and keeps polling", async () => {
    const bridge = createFakeBridge();
    let stage = "failed";
    bridge.on("check_model_exists", () => ({ exists: true }));
    bridge.on("is_model_ready", () => false);
    bridge.on("model_startup_status", () => ({ stage, server_ready: false }));
    await mount(bridge);
    expect(heading()).toMatch(/^Your AI needs another moment — we're retrying/);
    await advance(9800);
    expect(heading()).toMatch(/we're retrying/);
    await advance(700);
    expect(heading()).toBe(GAVE_UP_TEXT);
    await advance(180_000);
    expect(heading()).toBe(GAVE_UP_TEXT);
    // A restarted runtime is followed again.
    stage = "loading";
    const before = bridge.callsOf("model_startup_status").length;
    await advance(700);
    expect(bridge.callsOf("model_startup_status").length).toBeGreaterThan(before);
    expect(heading()).toBe(SLOW_TEXT);
  });

  it("a failure the runtime will retry shows its reason; the last one gives up at once, with it", async () => {
    const bridge = createFakeBridge();
    let status: Record<string, unknown> = { stage: "failed", failure: "llama-server did not become ready", will_retry: true, server_ready: false };
    bridge.on("check_model_exists", () => ({ exists: true }));
    bridge.on("is_model_ready", () => false);
    bridge.on("model_startup_status", () => status);
    await mount(bridge);
    expect(heading()).toMatch(/^Your AI needs another moment — we're retrying/);
    expect(screen.getByText("llama-server did not become ready")).toBeTruthy();
    await advance(30_000);
    expect(heading()).toMatch(/we're retrying/);
    status = { stage: "loading", server_ready: false };
    await advance(700);
    expect(screen.queryByText("llama-server did not become ready")).toBeNull();
    status = { stage: "failed", failure: "llama-server exited before it was ready: error: invalid argument: --load-mode", will_retry: false, server_ready: false };
    await advance(700);
    expect(heading()).toBe(GAVE_UP_TEXT);
    expect(screen.getByText("llama-server exited before it was ready: error: invalid argument: --load-mode")).toBeTruthy();
  });

  it("a missing model downloads: 0 % at once, 42 % at 3.0 MB/s, then asks readiness once a second, 121 times at most", async () => {
    const bridge = createFakeBridge();
    let ready = false;
    bridge.on("check_model_exists", () => ({ exists: false }));
    bridge.on("start_model_download", () => null);
    bridge.on("is_model_ready", () => ready);
    await mount(bridge);
    expect(bridge.callsOf("start_model_download")).toEqual([{}]);
    expect(heading()).toBe("Downloading your local model… 0%");
    act(() => bridge.emit("model-download-update", { status: "Downloading", percent: 42, speed_bytes_per_sec: 3_145_728 }));
    expect(heading()).toBe("Downloading your local model… 42% · 3.0 MB/s");
    act(() => bridge.emit("model-download-update", { status: "Idle" }));
    expect(heading()).toMatch(/42%/);
    act(() => bridge.emit("model-download-update", { status: "Complete", percent: 100 }));
    await advance(0);
    expect(heading().replace(/\.+$/, "")).toBe("Preparing your secure environment");
    await advance(200_000);
    expect(bridge.callsOf("is_model_ready")).toHaveLength(121);
    expect(screen.queryByText("How can I help?")).toBeNull();
    expect(bridge.callsOf("model_startup_status")).toHaveLength(0);
  });

  it("the first true answer after a completed download ends the overlay", async () => {
    const bridge = createFakeBridge();
    let asks = 0;
    bridge.on("check_model_exists", () => ({ exists: false }));
    bridge.on("start_model_download", () => null);
    bridge.on("is_model_ready", () => ++asks === 3);
    await mount(bridge);
    act(() => bridge.emit("model-download-update", { status: "Complete" }));
    await advance(2000);
    expect(heading()).toBe("How can I help?");
    expect(asks).toBe(3);
  });

  it.each<[string, () => unknown, unknown, string]>([
    ["the download cannot start", () => Promise.reject("Download already in progress"), null, "Download already in progress"],
    ["the download cannot start without a text", () => Promise.reject({ code: 1 }), null, "model download failed"],
    ["an error event", () => null, { status: { Error: { message: "disk full" } } }, "disk full"],
    ["an error event without a message", () => null, { status: { Error: {} } }, "Download failed"],
  ])("shows the error heading when %s", async (_n, start, event, message) => {
    const bridge = createFakeBridge();
    bridge.on("check_model_exists", () => ({ exists: false }));
    bridge.on("start_model_download", start);
    await mount(bridge);
    if (event) act(() => bridge.emit("model-download-update", event));
    expect(heading()).toBe(`Model download failed — ${message}. Check your connection and relaunch LUMRA.`);
  });

  const ADVICE =
    "No model download address is set. Place a model file at /home/u/.local/share/lumra-ai/models/lumra-Q4_K_M.gguf, or set a download address in the LUMRA_MODEL_URL environment variable, then relaunch LUMRA.";
  it.each<[string, () => unknown, unknown]>([
    ["the download is refused at once", () => Promise.reject(ADVICE), null],
    ["the error comes as an event", () => null, { status: { Error: { message: ADVICE } } }],
  ])("with no download address the heading is the backend's advice as it stands when %s", async (_n, start, event) => {
    const bridge = createFakeBridge();
    bridge.on("check_model_exists", () => ({ exists: false }));
    bridge.on("start_model_download", start);
    await mount(bridge);
    if (event) act(() => bridge.emit("model-download-update", event));
    expect(heading()).toBe(ADVICE);
  });

  it("stops every timer and the download listener when the page goes away", async () => {
    const bridge = createFakeBridge();
    bridge.on("check_model_exists", () => ({ exists: true }));
    bridge.on("is_model_ready", () => false);
    bridge.on("model_startup_status", () => ({ stage: "starting", server_ready: false }));
    const view = render(<Page bridge={bridge} />);
    await advance(1400);
    expect(bridge.listenerCount("model-download-update")).toBe(1);
    view.unmount();
    const polls = bridge.callsOf("model_startup_status").length;
    await advance(10_000);
    expect(bridge.callsOf("model_startup_status")).toHaveLength(polls);
    expect(bridge.listenerCount("model-download-update")).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("overlay heading", () => {
  const base: StartupView = {
    initializing: true,
    status: "starting",
    download: null,
    slow: false,
    gaveUp: false,
    failure: null,
    line: 1,
    dots: 2,
  };
  it.each<[Partial<StartupView>, string]>([
    [{ status: null }, "Preparing your secure environment"],
    [{ status: "ready" }, "Ready"],
    [{ download: { kind: "progress", percent: 7, speed: 0 } }, "Downloading your local model… 7%"],
    [{ slow: true, download: { kind: "error", percent: 0, speed: 0, message: "x" } }, SLOW_TEXT],
    [{ gaveUp: true, slow: true }, GAVE_UP_TEXT],
  ])("%j", (patch, text) => {
    expect(overlayHeading({ ...base, ...patch }).text).toBe(text);
  });
});
