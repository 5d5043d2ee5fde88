// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { SnapshotOutcome } from "../../engines/editor/assist/snapshotStore";
import type { SaveOutcome } from "../documentSaver";
import { createOpenDocument, SAVE_QUIET_MS, type OpenDocumentDeps } from "../openDocument";

const pageDoc = (text: string) =>
  JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "page", version: 1, page: {}, children: [{ type: "paragraph", version: 1, children: [{ type: "text", version: 1, text }] }] }] } });

const CONFLICT = "Changed elsewhere: the stored document is newer than the copy being saved.";

interface Harness {
  deps: OpenDocumentDeps;
  writes: { content?: string; title?: string }[];
  snapshots: [string, string][];
  stored: { content: string; updated_at: string; title: string };
  /** The time the page last read or wrote. */
  known: string | null;
  answer: (patch: { content?: string; title?: string }) => Promise<SaveOutcome>;
  /** What the snapshot store makes of each add. */
  snapshotOutcome: SnapshotOutcome;
}

function harness(content: string): Harness {
  const h: Harness = {
    writes: [],
    snapshots: [],
    stored: { content, updated_at: "t0", title: "Doc" },
    known: null,
    answer: async () => ({ ok: true }),
    snapshotOutcome: "stored",
    deps: null as unknown as OpenDocumentDeps,
  };
  h.deps = {
    getDocument: async (id) => ({ id, ...h.stored }),
    save: async (_id, patch) => {
      h.writes.push(patch);
      const outcome = await h.answer(patch);
      if (outcome.ok) h.known = `w${h.writes.length}`;
      return outcome;
    },
    noteStored: (_id, record) => void (h.known = record.updated_at),
    knownUpdatedAt: () => h.known,
    addSnapshot: (_id, json, label) => {
      h.snapshots.push([label, json]);
      return h.snapshotOutcome;
    },
  };
  return h;
}

async function opened(h: Harness) {
  const doc = createOpenDocument("d1", h.deps);
  await doc.load();
  return doc;
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("the open document's autosave", () => {
  it("writes once, 800 ms after the last report, with the newest text", async () => {
    const h = harness(pageDoc("a"));
    const doc = await opened(h);
    const gen = doc.generation();
    doc.report(gen, pageDoc("ab"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS - 1);
    doc.report(gen, pageDoc("abc"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS - 1);
    expect(h.writes).toEqual([]);
    expect(doc.view().saveStatus).toBe("saving");
    await vi.advanceTimersByTimeAsync(1);
    expect(h.writes).toEqual([{ content: pageDoc("abc") }]);
    expect(doc.view().saveStatus).toBe("saved");
  });

  it("writes nothing while reports keep coming (5 s of typing)", async () => {
    const h = harness(pageDoc(""));
    const doc = await opened(h);
    for (let t = 0; t < 5000; t += 250) {
      doc.report(doc.generation(), pageDoc(`x${t}`));
      await vi.advanceTimersByTimeAsync(250);
    }
    expect(h.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    expect(h.writes).toHaveLength(1);
  });

  it("does not write a text equal to the one it wrote last", async () => {
    const h = harness(pageDoc("a"));
    const doc = await opened(h);
    doc.report(doc.generation(), pageDoc("b"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    doc.report(doc.generation(), pageDoc("b"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    expect(h.writes).toHaveLength(1);
  });

  it("after a failed write keeps the text, shows the failure and writes again on the next change, on flush and on saveNow", async () => {
    const h = harness(pageDoc("a"));
    let fail = true;
    h.answer = async () => (fail ? { ok: false, error: "disk full", conflict: false } : { ok: true });
    const doc = await opened(h);
    doc.report(doc.generation(), pageDoc("b"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    expect(doc.view()).toMatchObject({ saveStatus: "failed", saveError: "disk full" });
    doc.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.writes.map((w) => w.content)).toEqual([pageDoc("b"), pageDoc("b")]);
    await doc.saveNow();
    expect(h.writes).toHaveLength(3);
    expect(doc.view().saveStatus).toBe("failed");
    fail = false;
    doc.report(doc.generation(), pageDoc("bc"));
    expect(doc.view().saveStatus).toBe("failed");
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    expect(h.writes.at(-1)).toEqual({ content: pageDoc("bc") });
    expect(doc.view()).toMatchObject({ saveStatus: "saved", saveError: null });
  });

  it("writes the pending text at once on flush, and the editor's last report when the page goes away", async () => {
    const h = harness(pageDoc("a"));
    const doc = await opened(h);
    doc.report(doc.generation(), pageDoc("b"));
    doc.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.writes).toEqual([{ content: pageDoc("b") }]);
    const gen = doc.generation();
    doc.dispose();
    doc.report(gen, pageDoc("c"));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.writes.at(-1)).toEqual({ content: pageDoc("c") });
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS * 2);
    expect(h.writes).toHaveLength(2);
  });

  it("asks the editor for its newest state before a flush", async () => {
    const h = harness(pageDoc("a"));
    const doc = await opened(h);
    doc.setFlushEditor(() => doc.report(doc.generation(), pageDoc("typed in a field")));
    doc.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.writes).toEqual([{ content: pageDoc("typed in a field") }]);
  });
});

describe("edits made elsewhere", () => {
  it("on doc-updated for the open id keeps the user's newest text as a snapshot, reloads and never writes the older text", async () => {
    const h = harness(pageDoc("mine"));
    const doc = await opened(h);
    const before = doc.view().reloadCounter;
    doc.report(doc.generation(), pageDoc("mine, typed"));
    h.stored = { ...h.stored, content: "<p>the agent's</p>", updated_at: "t1" };
    doc.onDocUpdated("d1");
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS * 2);
    expect(h.snapshots).toEqual([["Before LUMRA's edit", pageDoc("mine, typed")]]);
    expect(h.writes).toEqual([]);
    expect(doc.view().reloadCounter).toBe(before + 1);
    expect(JSON.stringify(JSON.parse(doc.view().initialState!))).toContain("the agent's");
  });

  it("ignores doc-updated for another document", async () => {
    const h = harness(pageDoc("mine"));
    const doc = await opened(h);
    const before = doc.view().reloadCounter;
    doc.onDocUpdated("other");
    await vi.advanceTimersByTimeAsync(0);
    expect(h.snapshots).toEqual([]);
    expect(doc.view().reloadCounter).toBe(before);
  });

  it("drops the reports of the editor a reload replaces", async () => {
    const h = harness(pageDoc("mine"));
    const doc = await opened(h);
    const old = doc.generation();
    await doc.reloadFromServer();
    doc.report(old, pageDoc("from the old editor"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    expect(h.writes).toEqual([]);
  });

  it("keeps the typing of a reload that failed", async () => {
    const h = harness(pageDoc("mine"));
    const doc = await opened(h);
    h.deps.getDocument = () => new Promise((_resolve, reject) => setTimeout(() => reject(new Error("offline")), 100));
    vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = doc.reloadFromServer();
    doc.report(doc.generation(), pageDoc("typed while reloading"));
    await vi.advanceTimersByTimeAsync(100);
    await reload;
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    expect(h.writes).toEqual([{ content: pageDoc("typed while reloading") }]);
  });

  it("reloads on documents-changed only when the stored copy is newer and nothing waits to be written", async () => {
    const h = harness(pageDoc("mine"));
    const doc = await opened(h);
    const before = doc.view().reloadCounter;
    await doc.onDocumentsChanged();
    expect(doc.view().reloadCounter).toBe(before);
    doc.report(doc.generation(), pageDoc("unsaved"));
    h.stored = { ...h.stored, content: pageDoc("theirs"), updated_at: "t1" };
    await doc.onDocumentsChanged();
    expect(doc.view().reloadCounter).toBe(before);
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    h.stored = { ...h.stored, content: pageDoc("theirs again"), updated_at: "t2" };
    await doc.onDocumentsChanged();
    expect(doc.view().reloadCounter).toBe(before + 1);
  });

  it("on a refused write shows the conflict, writes nothing more, and keeps the text until the user chooses", async () => {
    const h = harness(pageDoc("a"));
    h.answer = async (patch) => (patch.content === pageDoc("b") ? { ok: false, error: CONFLICT, conflict: true } : { ok: true });
    const doc = await opened(h);
    doc.report(doc.generation(), pageDoc("b"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    expect(doc.view()).toMatchObject({ saveStatus: "conflict", saveError: CONFLICT });
    doc.report(doc.generation(), pageDoc("bc"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS * 3);
    doc.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.writes).toHaveLength(1);
    // Leaving in a conflict keeps the text where the restore list finds it.
    expect(h.snapshots).toEqual([["Your unsaved version", pageDoc("bc")]]);
    await doc.keepMine();
    expect(h.writes.at(-1)).toEqual({ content: pageDoc("bc") });
    expect(doc.view().saveStatus).toBe("saved");
  });

  it("taking the stored version keeps the user's text as a snapshot and opens the stored one", async () => {
    const h = harness(pageDoc("a"));
    h.answer = async () => ({ ok: false, error: CONFLICT, conflict: true });
    const doc = await opened(h);
    doc.report(doc.generation(), pageDoc("mine"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    h.stored = { ...h.stored, content: pageDoc("theirs"), updated_at: "t9" };
    await doc.takeStored();
    expect(h.snapshots).toEqual([["Your unsaved version", pageDoc("mine")]]);
    expect(doc.view()).toMatchObject({ saveStatus: "saved", initialState: pageDoc("theirs") });
  });

  it("a refusal that answers after a reload is not shown: that text was the old editor's", async () => {
    const h = harness(pageDoc("a"));
    let refuse: (o: SaveOutcome) => void = () => {};
    h.answer = () => new Promise((resolve) => (refuse = resolve));
    const doc = await opened(h);
    doc.report(doc.generation(), pageDoc("old"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    doc.onDocUpdated("d1");
    await vi.advanceTimersByTimeAsync(0);
    refuse({ ok: false, error: CONFLICT, conflict: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(doc.view().saveStatus).toBe("saved");
  });
});

describe("opening, restoring and the title", () => {
  it("writes a migration back once and keeps the original as a snapshot", async () => {
    const h = harness("<h1>Plan</h1>");
    const doc = await opened(h);
    expect(h.writes).toHaveLength(1);
    expect(JSON.parse(h.writes[0].content!).root.children[0].type).toBe("page");
    expect(h.snapshots).toEqual([["Before conversion", "<h1>Plan</h1>"]]);
    expect(doc.view().status).toBe("editing");
  });

  it.each([
    ["stored", 1],
    ["unchanged", 1],
    ["too-large", 0],
    ["session", 0],
  ] as const)("a migration whose original snapshot is %s is written back %i times", async (outcome, writes) => {
    const h = harness("<h1>Plan</h1>");
    h.snapshotOutcome = outcome;
    const doc = await opened(h);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.writes).toHaveLength(writes);
    expect(doc.view()).toMatchObject({ status: "editing", saveStatus: "saved" });
    // The user's own edit is still saved over it.
    doc.report(doc.generation(), pageDoc("typed"));
    await vi.advanceTimersByTimeAsync(SAVE_QUIET_MS);
    expect(h.writes.at(-1)?.content).toBe(pageDoc("typed"));
  });

  it("shows a document the list names as too large read-only without waiting for its content", async () => {
    const h = harness("");
    h.deps.getDocument = () => new Promise(() => {});
    h.deps.summaryOf = async () => ({ title: "Huge", sizeBytes: 20 * 1024 * 1024 });
    const doc = await opened(h);
    expect(doc.view()).toMatchObject({ status: "read-only", record: { title: "Huge" }, readOnly: { sizeBytes: 20 * 1024 * 1024 } });
    expect(doc.view().readOnly?.detail).toMatch(/^It is 20\.0 MB; the editor opens documents of up to /);
  });

  it("opens from the content when it comes before the list, or the list names a document within the bound", async () => {
    for (const summaryOf of [() => new Promise<never>(() => {}), async () => ({ title: "Doc", sizeBytes: 10 })]) {
      const h = harness(pageDoc("small"));
      h.deps.summaryOf = summaryOf;
      const doc = await opened(h);
      expect(doc.view().status).toBe("editing");
    }
  });

  it("shows content it cannot read read-only and writes nothing, ever", async () => {
    const h = harness('{"cells":{}}');
    const doc = await opened(h);
    expect(doc.view()).toMatchObject({ status: "read-only", readOnly: { message: "This document holds content this editor cannot open." } });
    doc.flush();
    await doc.saveNow();
    doc.dispose();
    expect(h.writes).toEqual([]);
  });

  it.each([
    ["an answer of none", async () => null, "Could not load document."],
    ["a failure with its own text", async () => Promise.reject(new Error("Local store not initialized")), "Local store not initialized"],
  ])("shows the load error for %s", async (_name, getDocument, text) => {
    const h = harness("");
    h.deps.getDocument = getDocument;
    const doc = await opened(h);
    expect(doc.view()).toMatchObject({ status: "error", error: text });
  });

  it("a restore writes the chosen version, reloads and takes no snapshot, even when doc-updated comes meanwhile", async () => {
    const h = harness(pageDoc("now"));
    const doc = await opened(h);
    const before = doc.view().reloadCounter;
    h.answer = async (patch) => {
      h.stored = { ...h.stored, content: patch.content ?? h.stored.content, updated_at: "t1" };
      doc.onDocUpdated("d1");
      return { ok: true };
    };
    await doc.restore(pageDoc("older"));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.writes).toEqual([{ content: pageDoc("older") }]);
    expect(h.snapshots).toEqual([]);
    expect(doc.view().reloadCounter).toBeGreaterThan(before);
    expect(doc.view().initialState).toBe(pageDoc("older"));
  });

  it("writes a changed title only, and not an unchanged one", async () => {
    const h = harness(pageDoc("a"));
    const doc = await opened(h);
    await doc.saveTitle("Doc");
    await doc.saveTitle("Plan");
    expect(h.writes).toEqual([{ title: "Plan" }]);
    expect(doc.view().record?.title).toBe("Plan");
  });
});
