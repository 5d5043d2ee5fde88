import { beforeEach, describe, expect, it, vi } from "vitest";

const calls: unknown[] = [];
let answer: () => Promise<unknown> = () => Promise.resolve([]);
vi.mock("../api", () => ({
  callBackend: (command: string, args: unknown) => {
    calls.push([command, args]);
    return answer();
  },
}));

const { askForListEarly, takeEarlyList } = await import("./earlyList");

describe("the list asked for while the page's code loads", () => {
  beforeEach(() => {
    calls.length = 0;
    answer = () => Promise.resolve([{ id: "w1" }]);
    takeEarlyList({ scopeId: "clear" });
  });

  it("asks for the unscoped list once and hands that answer to the first unscoped load", async () => {
    askForListEarly(1000);
    expect(calls).toEqual([["get_spreadsheets", { dataAsText: true }]]);
    await expect(takeEarlyList({ dataAsText: true }, 1500)).resolves.toEqual([{ id: "w1" }]);
    // Taken once: the next load asks afresh.
    expect(takeEarlyList({ dataAsText: true }, 1600)).toBeNull();
  });

  it.each([
    ["a load for a project", { scopeId: "p1", dataAsText: true }, 1500],
    ["a load of the data as values", {}, 1500],
    ["a load long after it was asked", { dataAsText: true }, 1000 + 5001],
  ])("is not used for %s, nor kept for a later load", (_, args, now) => {
    askForListEarly(1000);
    expect(takeEarlyList(args, now)).toBeNull();
    expect(takeEarlyList({ dataAsText: true }, 1500)).toBeNull();
  });

  it("passes a failure to the load that takes it, and one nobody takes is no unhandled rejection", async () => {
    answer = () => Promise.reject(new Error("The library is locked"));
    askForListEarly(1000);
    await expect(takeEarlyList({ dataAsText: true }, 1100)).rejects.toThrow("The library is locked");
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    askForListEarly(2000);
    takeEarlyList({ scopeId: "p1" }, 2100);
    await new Promise((r) => setTimeout(r, 20));
    process.off("unhandledRejection", unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });

  it("without an early ask there is nothing to take", () => {
    expect(takeEarlyList({ dataAsText: true })).toBeNull();
  });
});
