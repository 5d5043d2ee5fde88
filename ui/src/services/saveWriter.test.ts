import { describe, expect, it } from "vitest";

import { createSaveWriter, type SaveCommands, type WriteState } from "./saveWriter";

interface Call {
  kind: "create" | "update";
  id: string | null;
  value: string;
  resolve: (v?: unknown) => void;
  reject: (e: unknown) => void;
}

/** A backend that answers only when the test says so; `stored` is what it holds, written at completion. */
function manualBackend() {
  const calls: Call[] = [];
  const stored = new Map<string, string>();
  let next = 0;
  const commands: SaveCommands<string> = {
    create: (value) =>
      new Promise((resolve, reject) =>
        calls.push({
          kind: "create",
          id: null,
          value,
          resolve: (v) => {
            const id = v === undefined ? `rec${++next}` : v;
            if (typeof id === "string") stored.set(id, value);
            resolve(v === undefined ? { id } : v);
          },
          reject,
        }),
      ),
    update: (id, value) =>
      new Promise((resolve, reject) =>
        calls.push({
          kind: "update",
          id,
          value,
          resolve: () => {
            stored.set(id, value);
            resolve(null);
          },
          reject,
        }),
      ),
  };
  return { calls, stored, commands };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe("save writer: order", () => {
  it.each([
    ["answers in order", [0, 1, 2]],
    ["answers in reverse order", [2, 1, 0]],
    ["the middle one answers first", [1, 0, 2]],
  ])("an older copy never lands last (%s)", async (_name, order) => {
    const { calls, stored, commands } = manualBackend();
    const writer = createSaveWriter<string>({ commands });
    const saves = ["v1", "v2", "v3", "v4"].map((v) => writer.save("r", v));
    // Answer every call the writer has open, in the given order, until none is left.
    for (let round = 0; round < 5; round++) {
      await tick();
      const open = calls.filter((c) => !(c as { done?: boolean }).done);
      expect(open.length).toBeLessThanOrEqual(1); // one write in flight per record
      for (const i of order) {
        const c = open[i];
        if (!c) continue;
        (c as { done?: boolean }).done = true;
        c.resolve();
      }
    }
    await Promise.all(saves);
    expect(calls.map((c) => c.value)).toEqual(["v1", "v4"]);
    expect(stored.get("r")).toBe("v4");
  });

  it("two records write side by side", async () => {
    const { calls, commands } = manualBackend();
    const writer = createSaveWriter<string>({ commands });
    void writer.save("a", "A");
    void writer.save("b", "B");
    await tick();
    expect(calls.map((c) => [c.id, c.value])).toEqual([
      ["a", "A"],
      ["b", "B"],
    ]);
  });
});

describe("save writer: create once", () => {
  it("changes made during the create go out as one update of the new record", async () => {
    const { calls, commands } = manualBackend();
    const created: [string, string][] = [];
    const writer = createSaveWriter<string>({ commands, keysAreNew: true, onCreated: (k, id) => created.push([k, id]) });
    void writer.save("local", "a");
    void writer.save("local", "ab");
    void writer.save("local", "abc");
    await tick();
    calls[0].resolve("srv-1");
    await tick();
    expect(created).toEqual([["local", "srv-1"]]);
    expect(calls.map((c) => [c.kind, c.id, c.value])).toEqual([
      ["create", null, "a"],
      ["update", "srv-1", "abc"],
    ]);
    expect(writer.recordId("local")).toBe("srv-1");
  });

  it("with rekeying, a save under the old key after the create updates the new record", async () => {
    const { calls, commands } = manualBackend();
    const writer = createSaveWriter<string>({ commands, rekeyOnCreate: true });
    writer.markNew("tmp");
    void writer.save("tmp", "one");
    calls[0].resolve("rec-9");
    await writer.flush();
    expect(writer.currentKey("tmp")).toBe("rec-9");
    void writer.save("tmp", "two");
    await tick();
    expect(calls[1]).toMatchObject({ kind: "update", id: "rec-9", value: "two" });
    expect(writer.stateOf("tmp")).toEqual({ state: "saving" });
  });

  it("a failed create is not followed by a second create for the waiting value; the next save creates", async () => {
    const { calls, commands } = manualBackend();
    const writer = createSaveWriter<string>({ commands, keysAreNew: true });
    void writer.save("n", "first");
    void writer.save("n", "second");
    await tick();
    calls[0].reject("Local store not initialized");
    await writer.flush("n");
    expect(calls.map((c) => c.kind)).toEqual(["create"]);
    expect(writer.stateOf("n")).toEqual({ state: "failed", error: "Local store not initialized" });
    void writer.save("n", "third");
    await tick();
    expect(calls.map((c) => [c.kind, c.value])).toEqual([
      ["create", "first"],
      ["create", "third"],
    ]);
  });

  it("a create answered without an id fails and is never sent again: later writes update", async () => {
    const { calls, commands } = manualBackend();
    const writer = createSaveWriter<string>({ commands, keysAreNew: true, noIdError: "no id came back" });
    void writer.save("n", "x");
    calls[0].resolve({});
    await writer.flush();
    expect(writer.stateOf("n")).toEqual({ state: "failed", error: "no id came back" });
    void writer.save("n", "y");
    await tick();
    expect(calls.map((c) => c.kind)).toEqual(["create", "update"]);
  });

  it("a failing step after the create keeps the id, so the retry is an update", async () => {
    const { calls, commands } = manualBackend();
    let assignFails = true;
    const writer = createSaveWriter<string>({
      commands: { ...commands, afterWrite: async () => (assignFails ? Promise.reject("assign failed") : null) },
      keysAreNew: true,
    });
    void writer.save("n", "x");
    calls[0].resolve("srv");
    await writer.flush();
    expect(writer.stateOf("n")).toEqual({ state: "failed", error: "assign failed" });
    assignFails = false;
    const again = writer.save("n", "x2");
    await tick();
    calls[1].resolve();
    await again;
    expect(calls.map((c) => [c.kind, c.id])).toEqual([
      ["create", null],
      ["update", "srv"],
    ]);
    expect(writer.stateOf("n")).toEqual({ state: "saved" });
  });
});

describe("save writer: flush and states", () => {
  it("flush resolves only when the newest value is written", async () => {
    const { calls, commands } = manualBackend();
    const writer = createSaveWriter<string>({ commands });
    void writer.save("r", "old");
    void writer.save("r", "new");
    let flushed = false;
    const done = writer.flush().then(() => (flushed = true));
    await tick();
    calls[0].resolve();
    await tick();
    expect(flushed).toBe(false); // "new" is in flight now
    calls[1].resolve();
    await done;
    expect(calls.map((c) => c.value)).toEqual(["old", "new"]);
  });

  it("flush resolves when the newest value failed, and never rejects", async () => {
    const { calls, commands } = manualBackend();
    const writer = createSaveWriter<string>({ commands });
    const saved = writer.save("r", "v");
    await tick();
    calls[0].reject(new Error("disk full"));
    await expect(writer.flush("r")).resolves.toBeUndefined();
    await expect(saved).resolves.toBeUndefined();
  });

  it("flush of a record with nothing queued resolves at once, also for an unknown key", async () => {
    const writer = createSaveWriter<string>({ commands: manualBackend().commands });
    await expect(writer.flush("nothing")).resolves.toBeUndefined();
    await expect(writer.flush()).resolves.toBeUndefined();
  });

  it.each<[string, (c: Call) => void, WriteState[]]>([
    ["success", (c) => c.resolve(), [{ state: "saving" }, { state: "saved" }]],
    ["error text", (c) => c.reject("Query failed"), [{ state: "saving" }, { state: "failed", error: "Query failed" }]],
    ["Error object", (c) => c.reject(new Error("boom")), [{ state: "saving" }, { state: "failed", error: "boom" }]],
    ["other value", (c) => c.reject({ code: 5 }), [{ state: "saving" }, { state: "failed", error: '{"code":5}' }]],
  ])("states on %s", async (_name, answer, expected) => {
    const { calls, commands } = manualBackend();
    const states: WriteState[] = [];
    const writer = createSaveWriter<string>({ commands, onState: (_k, s) => states.push(s) });
    void writer.save("r", "v");
    await tick();
    answer(calls[0]);
    await writer.flush();
    expect(states).toEqual(expected);
  });

  it("a failure followed by a newer value that is written ends saved, never failed", async () => {
    const { calls, commands } = manualBackend();
    const states: WriteState[] = [];
    const writer = createSaveWriter<string>({ commands, onState: (_k, s) => states.push(s) });
    void writer.save("r", "v1");
    void writer.save("r", "v2");
    await tick();
    calls[0].reject("busy");
    await tick();
    calls[1].resolve();
    await writer.flush();
    expect(states.at(-1)).toEqual({ state: "saved" });
    expect(states.some((s) => s.state === "failed")).toBe(false);
  });

  it("a command that throws at once fails that save, and the next save is sent", async () => {
    let calls = 0;
    const writer = createSaveWriter<string>({
      commands: {
        update: (_id, value) => {
          calls++;
          if (value === "bad") throw new Error("bad arguments");
          return Promise.resolve();
        },
      },
    });
    await writer.save("r", "bad");
    expect(writer.stateOf("r")).toEqual({ state: "failed", error: "bad arguments" });
    expect(writer.isBusy("r")).toBe(false);
    await writer.save("r", "good");
    expect(calls).toBe(2);
    expect(writer.stateOf("r")).toEqual({ state: "saved" });
  });

  it("a discarded waiting value is not sent", async () => {
    const { calls, commands } = manualBackend();
    const writer = createSaveWriter<string>({ commands });
    void writer.save("r", "a");
    void writer.save("r", "b");
    const running = writer.discardPending("r");
    await tick();
    calls[0].resolve();
    await running;
    expect(calls.map((c) => c.value)).toEqual(["a"]);
  });
});
