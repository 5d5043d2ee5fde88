import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { OneShotReply } from "../../ai/oneShot";
import { runUploadFlow, type UploadDeps, type UploadProgress } from "../../files/uploadFlow";
import { NOTE_UPLOAD } from "../../notes/model";
import { DOCUMENT_UPLOAD } from "../model";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.useRealTimers());

// The pages' own settings through the shared flow, with real timers faked.
function run(settings: typeof DOCUMENT_UPLOAD, text: string, reply: OneShotReply | Error) {
  const progress: UploadProgress[] = [];
  const created: [string, string][] = [];
  const deps: UploadDeps = {
    pick: async () => [{ name: "my_notes-final.txt", path: null, read: async () => new Uint8Array([1]) }],
    extract: async () => ({ text }),
    oneShot: async () => {
      if (reply instanceof Error) throw reply;
      return reply;
    },
    wait: (ms) => new Promise((r) => setTimeout(r, ms)),
  };
  const done = runUploadFlow(
    { ...settings, create: async (title, content) => void created.push([title, content]), onProgress: (p) => void progress.push(p) },
    deps,
  );
  return { done, progress, created, last: () => progress.at(-1) };
}

describe.each([
  ["documents", DOCUMENT_UPLOAD],
  ["notes", NOTE_UPLOAD],
])("%s upload", (_name, settings) => {
  it("an empty file shows its text for 2,000 ms, then the idle view", async () => {
    const t = run(settings, "  \n ", { kind: "answer", content: "x" });
    await vi.advanceTimersByTimeAsync(1999);
    expect(t.last()).toEqual({ fileName: "my_notes-final.txt", text: "File is empty or could not be read." });
    await vi.advanceTimersByTimeAsync(1);
    expect(t.last()).toEqual({ fileName: null, text: "" });
    await t.done;
    expect(t.created).toEqual([]);
  });

  it("a failed model call shows its text for 2,500 ms", async () => {
    const t = run(settings, "words", new Error("model down"));
    await vi.advanceTimersByTimeAsync(2499);
    expect(t.last()?.text).toBe("Upload failed. Try again.");
    await vi.advanceTimersByTimeAsync(1);
    expect(t.last()).toEqual({ fileName: null, text: "" });
    expect(console.error).toHaveBeenCalledWith(settings.texts.logLabel, expect.any(Error));
  });

  it("the warm-up answer creates nothing and says the model is loading", async () => {
    const t = run(settings, "words", { kind: "warming", content: "LUMRA is warming up" });
    await vi.advanceTimersByTimeAsync(10);
    expect(t.last()?.text).toBe("The local model is still loading. Try again in a moment.");
    await vi.advanceTimersByTimeAsync(2500);
    expect(await t.done).toMatchObject({ status: "failed" });
    expect(t.created).toEqual([]);
  });

  it("an empty answer creates the raw text under the file's title", async () => {
    const t = run(settings, "raw words", { kind: "answer", content: "" });
    expect(await t.done).toMatchObject({ status: "created" });
    expect(t.created).toEqual([["my notes final", "raw words"]]);
  });
});
