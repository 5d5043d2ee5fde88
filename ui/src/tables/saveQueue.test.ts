import { describe, expect, it } from "vitest";
import { createWorkbook, type Workbook } from "../engines/sheets";
import { answeredStamp, WorkbookSaveQueue, type SaveState, type SpreadsheetCommands, type UpdateArgs } from "./saveQueue";

interface Call {
  kind: "update" | "create";
  id?: string;
  title: string;
  dataId: string;
  resolve: (value?: unknown) => void;
  reject: (e: unknown) => void;
}

/** Commands that answer only when the test says so, recording what was sent. */
function manualCommands() {
  const calls: Call[] = [];
  const commands: SpreadsheetCommands = {
    update: (args) =>
      new Promise((resolve, reject) =>
        calls.push({ kind: "update", id: args.id, title: args.title, dataId: args.data.id, resolve, reject }),
      ),
    create: (args) =>
      new Promise((resolve, reject) =>
        calls.push({ kind: "create", title: args.title, dataId: args.data.id, resolve: resolve as Call["resolve"], reject }),
      ),
  };
  return { calls, commands };
}

const tick = () => new Promise((r) => setTimeout(r, 0));
const titled = (wb: Workbook, title: string): Workbook => ({ ...wb, title });

describe("workbook save queue", () => {
  it("five quick saves of a new workbook make one create, then updates of that record, newest last", async () => {
    const { calls, commands } = manualCommands();
    const renames: [string, string][] = [];
    const queue = new WorkbookSaveQueue({ commands, scopeId: () => "p1", onIdChanged: (a, b) => renames.push([a, b]) });
    const wb = createWorkbook("T");
    queue.markNew(wb.id);
    for (const title of ["T1", "T2", "T3", "T4", "T5"]) void queue.saveWorkbook(titled(wb, title));
    await tick();
    expect(calls.map((c) => c.kind)).toEqual(["create"]);
    expect(calls[0].title).toBe("T1");
    calls[0].resolve({ id: "record-1" });
    await tick();
    expect(renames).toEqual([[wb.id, "record-1"]]);
    // T2..T4 were overtaken by T5 while the create was in flight.
    expect(calls.slice(1).map((c) => [c.kind, c.id, c.title, c.dataId])).toEqual([["update", "record-1", "T5", "record-1"]]);
    calls[1].resolve();
    await queue.flush();
    expect(queue.stateOf(wb.id)).toEqual({ state: "saved" });
    expect(queue.stateOf("record-1")).toEqual({ state: "saved" });
  });

  it("a save made with the old id after the create answered updates the created record", async () => {
    const { calls, commands } = manualCommands();
    const queue = new WorkbookSaveQueue({ commands });
    const wb = createWorkbook();
    queue.markNew(wb.id);
    void queue.saveWorkbook(wb);
    calls[0].resolve({ id: "rec" });
    await queue.flush();
    void queue.saveWorkbook(titled(wb, "later"));
    await tick();
    expect(calls[1]).toMatchObject({ kind: "update", id: "rec", title: "later", dataId: "rec" });
  });

  it("never sends an older copy after a newer one", async () => {
    const { calls, commands } = manualCommands();
    const queue = new WorkbookSaveQueue({ commands });
    const wb = createWorkbook();
    const first = queue.saveWorkbook(titled(wb, "v1"));
    void queue.saveWorkbook(titled(wb, "v2"));
    const last = queue.saveWorkbook(titled(wb, "v3"));
    await tick();
    expect(calls).toHaveLength(1);
    calls[0].resolve();
    await tick();
    expect(calls.map((c) => c.title)).toEqual(["v1", "v3"]);
    calls[1].resolve();
    await Promise.all([first, last]);
    expect(calls).toHaveLength(2);
  });

  it("a failed update is reported and creates nothing; the next change is sent as an update again", async () => {
    const { calls, commands } = manualCommands();
    const states: SaveState[] = [];
    const queue = new WorkbookSaveQueue({ commands, onStateChanged: (_id, s) => states.push(s) });
    const wb = createWorkbook();
    void queue.saveWorkbook(wb);
    calls[0].reject("Fetch current spreadsheet");
    await queue.flush();
    expect(queue.stateOf(wb.id)).toEqual({ state: "failed", error: "Fetch current spreadsheet" });
    expect(states.at(-1)).toEqual({ state: "failed", error: "Fetch current spreadsheet" });
    void queue.saveWorkbook(titled(wb, "again"));
    await tick();
    expect(calls.map((c) => c.kind)).toEqual(["update", "update"]);
    calls[1].resolve();
    await queue.flush();
    expect(queue.stateOf(wb.id)).toEqual({ state: "saved" });
  });

  it("a failed create is reported and the next save tries the create again", async () => {
    const { calls, commands } = manualCommands();
    const queue = new WorkbookSaveQueue({ commands });
    const wb = createWorkbook();
    queue.markNew(wb.id);
    void queue.saveWorkbook(wb);
    calls[0].reject(new Error("Local store not initialized"));
    await queue.flush();
    expect(queue.stateOf(wb.id)).toEqual({ state: "failed", error: "Local store not initialized" });
    void queue.saveWorkbook(wb);
    await tick();
    expect(calls.map((c) => c.kind)).toEqual(["create", "create"]);
  });

  it("a create answered without an id is reported as failed", async () => {
    const { calls, commands } = manualCommands();
    const queue = new WorkbookSaveQueue({ commands });
    const wb = createWorkbook();
    queue.markNew(wb.id);
    void queue.saveWorkbook(wb);
    calls[0].resolve({});
    await queue.flush();
    expect(queue.stateOf(wb.id)).toEqual({ state: "failed", error: "create_spreadsheet_cmd answered without an id" });
  });

  it("saves of different workbooks run side by side and never touch each other", async () => {
    const { calls, commands } = manualCommands();
    const queue = new WorkbookSaveQueue({ commands });
    const a = createWorkbook("A");
    const b = createWorkbook("B");
    void queue.saveWorkbook(a);
    void queue.saveWorkbook(b);
    await tick();
    expect(calls.map((c) => [c.id, c.title])).toEqual([
      [a.id, "A"],
      [b.id, "B"],
    ]);
  });

  it("sends the link, or null for none", async () => {
    const sent: unknown[] = [];
    const queue = new WorkbookSaveQueue({
      commands: {
        update: async (args) => void sent.push([args.linkedDocId, args.linkedDocTitle]),
        create: async () => ({ id: "x" }),
      },
    });
    const wb = createWorkbook();
    await queue.saveWorkbook({ ...wb, linkedDocId: "d1", linkedDocTitle: "Doc" });
    await queue.saveWorkbook(wb);
    expect(sent).toEqual([
      ["d1", "Doc"],
      [null, null],
    ]);
  });

  describe("the stored copy's updated_at", () => {
    /** A store that refuses a save naming another updated_at, as the backend does, and stamps each write anew. */
    function store(initial: string) {
      let stamp = initial;
      let n = 0;
      const sent: UpdateArgs[] = [];
      const stored: (Workbook | undefined)[] = [];
      const commands: SpreadsheetCommands = {
        update: async (args, base) => {
          sent.push(args);
          stored.push(base);
          if (args.expectedUpdatedAt !== undefined && args.expectedUpdatedAt !== stamp) {
            throw "Changed elsewhere: the stored spreadsheet is newer than the copy being saved.";
          }
          stamp = `T${++n}`;
          // The end of the answer's envelope, as a call that reads only its end receives it.
          return JSON.stringify({ ok: true, value: { id: args.id, data: args.data, updated_at: stamp } }).slice(-512);
        },
        create: async () => ({ id: "rec", updated_at: "C0" }),
      };
      return { commands, sent, stored, writeElsewhere: () => void (stamp = `X${++n}`) };
    }

    it("each save names the stamp the last one answered; a write elsewhere is refused, kept unsaved, until overwritten", async () => {
      const s = store("T0");
      const states: SaveState[] = [];
      const queue = new WorkbookSaveQueue({ commands: s.commands, onStateChanged: (_id, st) => states.push(st) });
      const wb = createWorkbook();
      queue.setStamp(wb.id, "T0");
      await queue.saveWorkbook(titled(wb, "a"));
      await queue.saveWorkbook(titled(wb, "b"));
      expect(s.sent.map((a) => a.expectedUpdatedAt)).toEqual(["T0", "T1"]);
      s.writeElsewhere();
      await queue.saveWorkbook(titled(wb, "c"));
      await queue.saveWorkbook(titled(wb, "d"));
      expect(queue.stateOf(wb.id)).toEqual({ state: "failed", error: "Changed elsewhere: the stored spreadsheet is newer than the copy being saved." });
      queue.overwriteNext(wb.id);
      await queue.saveWorkbook(titled(wb, "d"));
      expect(queue.stateOf(wb.id)).toEqual({ state: "saved" });
      expect(s.sent.slice(2).map((a) => [a.title, a.expectedUpdatedAt])).toEqual([
        ["c", "T2"],
        ["d", "T2"],
        ["d", undefined],
      ]);
      // Checked again from then on.
      await queue.saveWorkbook(titled(wb, "e"));
      expect(s.sent.at(-1)?.expectedUpdatedAt).toBe("T4");
    });

    it("each checked save is handed the workbook the record holds at the stamp it names; an unchecked one none", async () => {
      const s = store("T0");
      const queue = new WorkbookSaveQueue({ commands: s.commands });
      const wb = createWorkbook();
      queue.setStamp(wb.id, "T0", titled(wb, "listed"));
      await queue.saveWorkbook(titled(wb, "a"));
      await queue.saveWorkbook(titled(wb, "b"));
      s.writeElsewhere();
      await queue.saveWorkbook(titled(wb, "c"));
      queue.overwriteNext(wb.id);
      await queue.saveWorkbook(titled(wb, "d"));
      await queue.saveWorkbook(titled(wb, "e"));
      // A stamp read without its workbook hands none.
      queue.setStamp(wb.id, "T3");
      await queue.saveWorkbook(titled(wb, "f"));
      expect(s.stored.map((b) => b?.title)).toEqual(["listed", "a", "b", undefined, "d", undefined]);
      expect(s.stored[0]?.id).toBe(wb.id);
    });

    it("a created record's stamp is named by its first update; without a known stamp nothing is checked", async () => {
      const s = store("C0");
      const queue = new WorkbookSaveQueue({ commands: s.commands });
      const made = createWorkbook();
      queue.markNew(made.id);
      await queue.saveWorkbook(made);
      await queue.saveWorkbook(titled(made, "next"));
      const other = createWorkbook();
      await queue.saveWorkbook(other);
      expect(s.sent.map((a) => [a.id, a.expectedUpdatedAt])).toEqual([
        ["rec", "C0"],
        [other.id, undefined],
      ]);
    });

    it.each<[string, unknown, string | null]>([
      ["a record", { id: "w", updated_at: "2026-01-05T10:00:00.5+00:00" }, "2026-01-05T10:00:00.5+00:00"],
      ["an envelope's end", '…"created_at":"A","updated_at":"2026-01-05T10:00:00Z"}}', "2026-01-05T10:00:00Z"],
      ["an escaped stamp", '"updated_at":"a\\"b"} }', 'a"b'],
      ["an end cut before the stamp", '"data":{"A1":1}}}', null],
      ["nothing", null, null],
    ])("reads the stamp of %s", (_, answer, stamp) => {
      expect(answeredStamp(answer)).toBe(stamp);
    });
  });
});
