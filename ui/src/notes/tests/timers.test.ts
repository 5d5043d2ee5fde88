import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createNoteAutosave, type WriteReason } from "../autosave";
import { createModelNotesSaver, modelNotesArgs, newTask, readModelNotes, taskCounts, type ModelNotes } from "../modelNotes";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function autosave(result = true) {
  const writes: [string, string, WriteReason][] = [];
  let ok = result;
  const a = createNoteAutosave({
    delayMs: 1000,
    write: async (id, html, reason) => {
      writes.push([id, html, reason]);
      return ok;
    },
  });
  return { a, writes, fail: (v: boolean) => (ok = !v) };
}

describe("note autosave", () => {
  it("writes once, 1,000 ms after the last change, the HTML at that moment", async () => {
    const { a, writes } = autosave();
    let html = "<p>a</p>";
    a.changed("n", () => html);
    await vi.advanceTimersByTimeAsync(900);
    html = "<p>ab</p>";
    a.changed("n", () => html);
    await vi.advanceTimersByTimeAsync(999);
    expect(writes).toEqual([]);
    html = "<p>abc</p>";
    await vi.advanceTimersByTimeAsync(1);
    expect(writes).toEqual([["n", "<p>abc</p>", "autosave"]]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(writes).toHaveLength(1);
  });

  it("Back within one second writes once, from Back", async () => {
    const { a, writes } = autosave();
    a.changed("n", () => "<p>typed</p>");
    await vi.advanceTimersByTimeAsync(500);
    await a.writeNow("n", "<p>typed</p>", "back");
    await vi.advanceTimersByTimeAsync(5000);
    expect(writes).toEqual([["n", "<p>typed</p>", "back"]]);
  });

  it("the flush writes only with a pending timer", async () => {
    const { a, writes } = autosave();
    expect(a.flush()).toBe(false);
    a.changed("n", () => "<p>x</p>");
    expect(a.flush()).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(a.flush()).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(writes).toEqual([["n", "<p>x</p>", "flush"]]);
  });

  it("after a failed write the flush writes again, and stops once one succeeds", async () => {
    const t = autosave();
    t.fail(true);
    t.a.changed("n", () => "<p>x</p>");
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.a.pending()).toBe(false);
    t.fail(false);
    expect(t.a.flush()).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(t.a.flush()).toBe(false);
    expect(t.writes.map((w) => w[2])).toEqual(["autosave", "flush"]);
  });
});

describe("model notes", () => {
  it("are read by key, whatever the order, and tasks always carry the four keys", () => {
    const notes = readModelNotes({
      tasks: [{ text: "t", id: "1", done: true, created_at: "C" }, { id: "2", text: "u" }, { text: "no id" }],
      context: "ctx",
    });
    expect(notes).toEqual({
      context: "ctx",
      tasks: [
        { id: "1", text: "t", done: true, created_at: "C" },
        { id: "2", text: "u", done: false, created_at: "" },
      ],
    });
    expect(readModelNotes(null)).toEqual({ context: "", tasks: [] });
    const args = modelNotesArgs({ context: "c", tasks: [{ created_at: "C", done: false, text: "t", id: "1", extra: 1 } as never] });
    expect(Object.keys(args.tasks[0])).toEqual(["id", "text", "done", "created_at"]);
  });

  it("a new task is trimmed, open, with a UUID and a millisecond UTC time; blank text makes none", () => {
    expect(newTask("  read  ", new Date(Date.UTC(2026, 2, 7, 15, 5, 0, 42)), () => "u-1")).toEqual({
      id: "u-1",
      text: "read",
      done: false,
      created_at: "2026-03-07T15:05:00.042Z",
    });
    expect(newTask("   ")).toBeNull();
    expect(newTask("x")!.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each([
    [[], 0, 0],
    [[false, true, false], 2, 3],
  ])("badge counts for %j", (done, open, total) => {
    const notes: ModelNotes = { context: "", tasks: done.map((d, i) => ({ id: String(i), text: "t", done: d, created_at: "" })) };
    expect(taskCounts(notes)).toEqual({ open, total });
  });

  function saver() {
    const saved: ModelNotes[] = [];
    const s = createModelNotesSaver({ save: (n) => void saved.push(n) });
    return { s, saved };
  }

  it("typing saves once per 2,000 ms pause, with the latest context", async () => {
    const { s, saved } = saver();
    let notes: ModelNotes = { context: "a", tasks: [] };
    for (const text of ["a", "ab", "abc"]) {
      notes = { ...notes, context: text };
      s.contextChanged(() => notes);
      await vi.advanceTimersByTimeAsync(1500);
    }
    expect(saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(500);
    expect(saved).toEqual([{ context: "abc", tasks: [] }]);
  });

  it("a tick inside the debounce stores both the new context and the ticked task", async () => {
    const { s, saved } = saver();
    const task = { id: "1", text: "t", done: false, created_at: "" };
    let notes: ModelNotes = { context: "new words", tasks: [task] };
    s.contextChanged(() => notes);
    await vi.advanceTimersByTimeAsync(800);
    notes = { ...notes, tasks: [{ ...task, done: true }] };
    s.saveNow(notes);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saved).toEqual([{ context: "new words", tasks: [{ ...task, done: true }] }]);
  });

  it("the flush saves only a waiting context", async () => {
    const { s, saved } = saver();
    expect(s.flush()).toBe(false);
    s.contextChanged(() => ({ context: "left", tasks: [] }));
    expect(s.flush()).toBe(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saved).toEqual([{ context: "left", tasks: [] }]);
  });
});
