// @vitest-environment jsdom
// When an edit's save is handed to the queue: after the frame that draws the
// edit, once the page is idle, and within 100 ms whatever the page does; at
// once when the page is left.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createWorkbook } from "../engines/sheets";
import { runFlushHandlers } from "../services/flush";
import { testBridge } from "../test/fakeBridge";
import { onSaveState, saveSoon, workbookSaves } from "./saving";

let frames: FrameRequestCallback[] = [];
let idles: IdleRequestCallback[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  frames = [];
  idles = [];
  vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => frames.push(f));
  vi.stubGlobal("requestIdleCallback", (f: IdleRequestCallback) => idles.push(f));
  Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
  testBridge().on("update_spreadsheet_cmd", () => ({ updated_at: "t" }));
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const sent = () => testBridge().callsOf("update_spreadsheet_cmd").length;
const runAll = (list: (() => void)[]) => list.splice(0).forEach((f) => f());

describe("an edit's save", () => {
  it.each([
    ["goes once the page is idle after the frame", async () => {
      runAll(frames.map((f) => () => f(0)));
      // Not in a task of its own right behind the frame: a key waiting then goes first.
      await vi.advanceTimersByTimeAsync(1);
      expect(sent()).toBe(0);
      runAll(idles.map((f) => () => f({ didTimeout: false, timeRemaining: () => 10 })));
    }],
    ["goes within 100 ms when the page is never idle", () => {
      runAll(frames.map((f) => () => f(0)));
      vi.advanceTimersByTime(100);
    }],
    ["goes within 100 ms when no frame is drawn", () => vi.advanceTimersByTime(100)],
    ["goes at once when the page is left", () => runFlushHandlers()],
  ])("%s, once", async (_name, step) => {
    const wb = { ...createWorkbook("T"), id: `w-${Math.random()}` };
    workbookSaves.setStamp(wb.id, "t0");
    saveSoon(wb);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent()).toBe(0);
    await step();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent()).toBe(1);
    // Whatever else fires later sends nothing more.
    runAll(frames.map((f) => () => f(0)));
    runAll(idles.map((f) => () => f({ didTimeout: true, timeRemaining: () => 0 })));
    await vi.advanceTimersByTimeAsync(200);
    expect(sent()).toBe(1);
  });
});

describe("the save state", () => {
  it("says saved only once the copy waiting to be sent is written too", async () => {
    let answerCreate: (v: { id: string; updated_at: string }) => void = () => {};
    testBridge().on("create_spreadsheet_cmd", () => new Promise((r) => (answerCreate = r)));
    const states: string[] = [];
    const off = onSaveState((_id, s) => states.push(s.state));
    const wb = { ...createWorkbook("Q"), id: `new-${Math.random()}` };
    workbookSaves.markNew(wb.id);
    saveSoon(wb);
    await vi.advanceTimersByTimeAsync(100);
    expect(testBridge().callsOf("create_spreadsheet_cmd")).toHaveLength(1);
    // A change made while the create is out waits for the next frame.
    saveSoon({ ...wb, title: "Q3" });
    answerCreate({ id: "rec-1", updated_at: "t1" });
    await vi.advanceTimersByTimeAsync(0);
    expect(states).not.toContain("saved");
    await vi.advanceTimersByTimeAsync(100);
    expect(testBridge().callsOf("update_spreadsheet_cmd").map((u) => [u.id, u.title])).toEqual([["rec-1", "Q3"]]);
    expect(states.at(-1)).toBe("saved");
    off();
  });
});
