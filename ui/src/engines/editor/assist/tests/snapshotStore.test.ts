// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { restoreItems, RESTORE_HEADING } from "../restoreList";
import { createSnapshotStore, MAX_SNAPSHOT_CHARS, readSnapshots, SNAPSHOT_LABEL, snapshotKey } from "../snapshotStore";

afterEach(() => vi.restoreAllMocks());

const LABEL = SNAPSHOT_LABEL;

function clockFrom(start: number) {
  let t = start;
  return () => t++;
}

// A storage that refuses writes once its values would pass `limit` characters, as a full quota does.
function quotaStorage(limit: number): Storage {
  const items = new Map<string, string>();
  const used = (except: string) => [...items].reduce((n, [k, v]) => (k === except ? n : n + k.length + v.length), 0);
  return {
    get length() {
      return items.size;
    },
    key: (i) => [...items.keys()][i] ?? null,
    getItem: (k) => items.get(k) ?? null,
    setItem: (k, v) => {
      if (used(k) + k.length + v.length > limit) throw new DOMException("full", "QuotaExceededError");
      items.set(k, v);
    },
    removeItem: (k) => void items.delete(k),
    clear: () => items.clear(),
  };
}

describe("adding snapshots", () => {
  it("stores under the document's key, newest first, as ts/json/label records", () => {
    const store = createSnapshotStore(undefined, clockFrom(1000));
    expect(store.add("doc-1", '{"v":1}', LABEL)).toBe("stored");
    expect(store.add("doc-1", '{"v":2}', LABEL)).toBe("stored");
    expect(snapshotKey("doc-1")).toBe("lumra-doc-snapshots:doc-1");
    expect(JSON.parse(localStorage.getItem("lumra-doc-snapshots:doc-1")!)).toEqual([
      { ts: 1001, json: '{"v":2}', label: "Before LUMRA's edit" },
      { ts: 1000, json: '{"v":1}', label: "Before LUMRA's edit" },
    ]);
    expect(store.list("doc-2")).toEqual([]);
  });

  it("six edits of one document leave the five newest", () => {
    const store = createSnapshotStore(undefined, clockFrom(1));
    for (let v = 1; v <= 6; v++) store.add("doc", `{"v":${v}}`, LABEL);
    expect(store.list("doc").map((e) => e.json)).toEqual(["{\"v\":6}", "{\"v\":5}", "{\"v\":4}", "{\"v\":3}", "{\"v\":2}"]);
  });

  it("a version equal to the newest adds nothing; one equal to an older entry is added", () => {
    const store = createSnapshotStore(undefined, clockFrom(1));
    store.add("doc", "A", LABEL);
    store.add("doc", "B", LABEL);
    expect(store.add("doc", "B", LABEL)).toBe("unchanged");
    expect(store.add("doc", "A", LABEL)).toBe("stored");
    expect(store.list("doc").map((e) => e.json)).toEqual(["A", "B", "A"]);
  });

  it.each([
    ["no document id", "", "{}", "unchanged"],
    ["an empty json", "doc", "", "unchanged"],
    ["a json over 2,000,000 characters", "doc", "x".repeat(MAX_SNAPSHOT_CHARS + 1), "too-large"],
  ])("%s is not stored", (_case, id, json, outcome) => {
    const store = createSnapshotStore();
    expect(store.add(id, json, LABEL)).toBe(outcome);
    expect(localStorage.length).toBe(0);
  });

  it("a json of exactly 2,000,000 characters is stored", () => {
    const store = createSnapshotStore();
    expect(store.add("doc", "x".repeat(MAX_SNAPSHOT_CHARS), LABEL)).toBe("stored");
    expect(store.list("doc")[0].json).toHaveLength(MAX_SNAPSHOT_CHARS);
  });
});

describe("reading stored values", () => {
  it.each<[string, string | null, number[]]>([
    ["nothing stored", null, []],
    ["not JSON", "{broken", []],
    ["JSON that is not an array", '{"ts":1,"json":"x"}', []],
    ["an array of non-records", '[1, "x", null, []]', []],
    [
      "entries without a numeric ts or text json are skipped, good ones kept",
      JSON.stringify([
        { ts: 3, json: "good-3", label: LABEL },
        { ts: "4", json: "bad ts" },
        { ts: 2, json: { not: "text" } },
        { json: "no ts" },
        { ts: 1, json: "good-1", label: LABEL },
      ]),
      [3, 1],
    ],
  ])("%s", (_case, raw, tsKept) => {
    if (raw !== null) localStorage.setItem(snapshotKey("doc"), raw);
    expect(createSnapshotStore().list("doc").map((e) => e.ts)).toEqual(tsKept);
  });

  it("an entry with a missing label reads with the usual one", () => {
    expect(readSnapshots('[{"ts":1,"json":"x"}]')).toEqual([{ ts: 1, json: "x", label: LABEL }]);
  });

  it("adding over a damaged value keeps the good entries and drops the rest", () => {
    localStorage.setItem(snapshotKey("doc"), JSON.stringify([{ ts: 5, json: "kept", label: LABEL }, "junk", { ts: null, json: "bad" }]));
    createSnapshotStore(undefined, () => 9).add("doc", "new", LABEL);
    expect(JSON.parse(localStorage.getItem(snapshotKey("doc"))!)).toEqual([
      { ts: 9, json: "new", label: LABEL },
      { ts: 5, json: "kept", label: LABEL },
    ]);
  });

  it("adding over a value that is not JSON replaces it without throwing", () => {
    localStorage.setItem(snapshotKey("doc"), "not json at all");
    const store = createSnapshotStore();
    expect(store.add("doc", "new", LABEL)).toBe("stored");
    expect(store.list("doc").map((e) => e.json)).toEqual(["new"]);
  });
});

describe("storage that fails", () => {
  // Each row: what is stored first (document, text length, label), then the add that finds the quota full.
  const CONVERSION = "Before conversion";
  it.each([
    [
      "this document's older snapshot goes first, another document's stays",
      [["other", 100, LABEL], ["doc", 100, LABEL]],
      ["doc", 100, LABEL],
      { other: [1], doc: [3] },
      "stored",
    ],
    [
      "another document's older snapshot goes when this one has none to drop, its newest agent edit stays",
      [["other", 60, LABEL], ["other", 60, LABEL]],
      ["doc", 120, LABEL],
      { other: [2], doc: [3] },
      "stored",
    ],
    [
      "another document's only agent edit is never dropped: the new one is kept for the session",
      [["other", 150, LABEL]],
      ["doc", 200, LABEL],
      { other: [1], doc: [2] },
      "session",
    ],
    [
      "this document's newest agent edit stays when a conversion snapshot needs room; older ones of either label go",
      [["doc", 60, CONVERSION], ["doc", 60, LABEL], ["other", 60, CONVERSION]],
      ["doc", 150, CONVERSION],
      { doc: [4, 2], other: [] },
      "stored",
    ],
  ] as const)("a full quota: %s", (_name, before, [docId, size, label], after, outcome) => {
    const storage = quotaStorage(400);
    const store = createSnapshotStore(() => storage, clockFrom(1));
    for (const [id, n, l] of before) expect(store.add(id, `${id}-${"x".repeat(n)}-${Math.random()}`, l)).toBe("stored");
    expect(store.add(docId, "n".repeat(size), label)).toBe(outcome);
    for (const [id, stamps] of Object.entries(after)) expect(store.list(id).map((e) => e.ts)).toEqual(stamps);
  });

  it("a snapshot storage cannot take even alone is kept for the session, with the older ones", () => {
    const storage = quotaStorage(300);
    const store = createSnapshotStore(() => storage, clockFrom(1));
    store.add("doc", "a".repeat(100), LABEL);
    expect(store.add("doc", "b".repeat(400), LABEL)).toBe("session");
    expect(store.list("doc").map((e) => e.json[0])).toEqual(["b", "a"]);
  });

  it("a setItem that always throws is reported, not thrown, and the version is still listed", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    const store = createSnapshotStore();
    expect(() => store.add("doc", "v1", LABEL)).not.toThrow();
    expect(store.add("doc", "v2", LABEL)).toBe("session");
    expect(store.list("doc").map((e) => e.json)).toEqual(["v2", "v1"]);
  });

  it("no storage at all keeps versions in memory", () => {
    const store = createSnapshotStore(() => null);
    expect(store.add("doc", "v1", LABEL)).toBe("session");
    expect(store.list("doc").map((e) => e.json)).toEqual(["v1"]);
  });

  it("a getItem that throws reads as no entries", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("gone");
    });
    expect(createSnapshotStore().list("doc")).toEqual([]);
  });
});

describe("the restore list", () => {
  it("names each entry by its local hour and minute and its label, newest first, with the full time as tooltip", () => {
    const at = (h: number, m: number) => new Date(2026, 2, 9, h, m, 30).getTime();
    const store = createSnapshotStore(undefined, (() => { const times = [at(9, 5), at(14, 40)]; return () => times.shift()!; })());
    store.add("doc", "old", LABEL);
    store.add("doc", "new", LABEL);
    expect(RESTORE_HEADING).toBe("Restore previous version");
    expect(restoreItems(store.list("doc"))).toEqual([
      { text: "14:40 \u00b7 Before LUMRA's edit", tooltip: new Date(at(14, 40)).toLocaleString(), json: "new" },
      { text: "09:05 \u00b7 Before LUMRA's edit", tooltip: new Date(at(9, 5)).toLocaleString(), json: "old" },
    ]);
  });
});
