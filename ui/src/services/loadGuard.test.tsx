// @vitest-environment jsdom
import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { LoadFailed } from "../components/LoadFailed";
import { createLoadGuard, useGuardedLoad } from "./loadGuard";

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

describe("load guard", () => {
  it.each([
    ["another key", "p1", "p2"],
    ["the same key tried again", "p1", "p1"],
  ])("a stale load finishing last is dropped (%s)", async (_name, firstKey, secondKey) => {
    const guard = createLoadGuard<string[]>();
    const first = deferred<string[]>();
    const second = deferred<string[]>();
    const a = guard.load(firstKey, () => first.promise);
    const b = guard.load(secondKey, () => second.promise);
    second.resolve(["new"]);
    await b;
    first.resolve(["stale"]);
    await a;
    expect(guard.state()).toEqual({ status: "loaded", key: secondKey, value: ["new"] });
  });

  it("a stale failure does not replace the newer list", async () => {
    const guard = createLoadGuard<string[]>();
    const first = deferred<string[]>();
    const a = guard.load("p1", () => first.promise);
    await guard.load("p2", async () => ["ok"]);
    first.reject("Query project tasks");
    await a;
    expect(guard.canSave("p2")).toBe(true);
  });

  it.each<[string, () => Promise<string[]>, boolean, string | null]>([
    ["loaded", async () => ["t"], true, null],
    ["failed with a text", () => Promise.reject("Query project tasks"), false, "Query project tasks"],
    ["failed with an Error", () => Promise.reject(new Error("Local store not initialized")), false, "Local store not initialized"],
  ])("saving is allowed only when loaded: %s", async (_name, loader, canSave, error) => {
    const guard = createLoadGuard<string[]>();
    const state = await guard.load("p", loader);
    expect(guard.canSave("p")).toBe(canSave);
    expect(state.status === "failed" ? state.error : null).toBe(error);
  });

  it("no save while loading, nor for another key than the one loaded", async () => {
    const guard = createLoadGuard<string[]>();
    const pending = deferred<string[]>();
    void guard.load("p1", () => pending.promise);
    expect(guard.canSave("p1")).toBe(false);
    pending.resolve([]);
    await Promise.resolve();
    await Promise.resolve();
    expect(guard.canSave("p1")).toBe(true);
    expect(guard.canSave("p2")).toBe(false);
    expect(guard.update("p2", ["x"])).toBe(false);
    expect(guard.update("p1", ["x"])).toBe(true);
  });
});

function TaskList({ projectId, loader }: { projectId: string | null; loader: (k: string) => Promise<string[]> }) {
  const { loaded, value, error, retry } = useGuardedLoad(projectId, loader);
  return (
    <div>
      <button disabled={!loaded}>Add task</button>
      {error !== null && <LoadFailed error={error} onRetry={retry} />}
      <ul>{value?.map((t) => <li key={t}>{t}</li>)}</ul>
    </div>
  );
}

describe("useGuardedLoad", () => {
  it("a failed load disables changes until Retry loads the list", async () => {
    let fail = true;
    const loader = async (k: string) => (fail ? Promise.reject("Query project tasks") : [`${k}-task`]);
    render(<TaskList projectId="p1" loader={loader} />);
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toContain("Query project tasks");
    expect((screen.getByText("Add task") as HTMLButtonElement).disabled).toBe(true);
    fail = false;
    await act(async () => screen.getByText("Retry").click());
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("p1-task")).toBeTruthy();
    expect((screen.getByText("Add task") as HTMLButtonElement).disabled).toBe(false);
  });

  it("switching project shows nothing of the old list while the new one loads, and the old answer is dropped", async () => {
    const slow = deferred<string[]>();
    const fast = deferred<string[]>();
    const loader = (k: string) => (k === "p1" ? slow.promise : fast.promise);
    const view = render(<TaskList projectId="p1" loader={loader} />);
    view.rerender(<TaskList projectId="p2" loader={loader} />);
    await act(async () => fast.resolve(["p2-task"]));
    await act(async () => slow.resolve(["p1-task"]));
    expect(screen.queryByText("p1-task")).toBeNull();
    expect(screen.getByText("p2-task")).toBeTruthy();
  });
});
