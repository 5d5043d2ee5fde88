// @vitest-environment jsdom
// Two quick changes whose saves would complete out of order: the stored
// list must be the newest one.
import { describe, expect, it } from "vitest";

import { testBridge } from "../../test/fakeBridge";
import { attachmentsWriter, projectTasksWriter } from "../writers";

function deferredStore(cmd: string) {
  const bridge = testBridge();
  const waiting: (() => void)[] = [];
  let stored: unknown = null;
  let inFlight = 0;
  let most = 0;
  bridge.on(cmd, (args) => {
    inFlight++;
    most = Math.max(most, inFlight);
    return new Promise<void>((resolve) =>
      waiting.push(() => {
        stored = args.tasks ?? args.value;
        inFlight--;
        resolve();
      }),
    );
  });
  const settle = async () => {
    for (let i = 0; i < 20; i++) {
      await new Promise((r) => setTimeout(r, 0));
      // Completes the newest waiting write first: the worst order.
      const next = waiting.pop();
      if (next) next();
    }
  };
  return { bridge, settle, stored: () => stored, most: () => most };
}

describe("project list saves", () => {
  it("stores the newest task list when three changes are made before the first save ends", async () => {
    const store = deferredStore("save_project_tasks");
    const lists = [1, 2, 3].map((n) => Array.from({ length: n }, (_, i) => ({ id: `t${i}`, text: `task ${i}`, done: false })));
    const saves = lists.map((l) => projectTasksWriter.save("p-order", l));
    await store.settle();
    await Promise.all(saves);
    expect(store.stored()).toEqual(lists[2]);
    expect(store.most()).toBe(1);
    // The middle list is skipped: only the first and the newest are sent.
    expect(store.bridge.callsOf("save_project_tasks").map((a) => (a.tasks as unknown[]).length)).toEqual([1, 3]);
  });

  it("stores the newest attachments the same way", async () => {
    const store = deferredStore("kv_set");
    const a = { id: "1", type: "url" as const, name: "https://a.org", value: "https://a.org" };
    const b = { ...a, id: "2" };
    const kept = { kind: "written by a later version" };
    const saves = [attachmentsWriter.save("p-attach", { items: [a], unreadable: [kept] }), attachmentsWriter.save("p-attach", { items: [a, b], unreadable: [kept] })];
    await store.settle();
    await Promise.all(saves);
    // What the page could not read goes back with the list.
    expect(store.stored()).toEqual([a, b, kept]);
    expect(store.bridge.callsOf("kv_set")[0]).toMatchObject({ namespace: "scope_attachments", key: "p-attach" });
  });
});
