// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { NOTIFIED_KEY, notifiedKeys, runReminderCheck } from "./dueTasks";
import {
  calendarGrid,
  deadlineStatus,
  fetchProjectTasks,
  loadProjectTasks,
  migrateLegacyProjectTasks,
  forgetLegacyMigration,
  saveProjectTasks,
  todayIso,
  type ProjectTask,
} from "./projectTasks";

const task = (id: string, deadline?: string, done = false): ProjectTask => ({ id, text: `task ${id}`, done, deadline });

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("dates", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    // 23:30 UTC is still that day in New York and already the next in Tokyo.
    ["America/New_York", "2024-03-09"],
    ["Asia/Tokyo", "2024-03-10"],
  ])("today in %s is %s", (tz, day) => {
    process.env.TZ = tz;
    const t = Date.UTC(2024, 2, 9, 23, 30);
    expect(new Date(t).getTimezoneOffset()).not.toBe(0);
    expect(todayIso(t)).toBe(day);
  });

  it.each([
    [undefined, null],
    ["", null],
    ["2024-03-09", "overdue"],
    ["2024-03-10", "today"],
    ["2024-03-11", "upcoming"],
  ])("deadline %j on 2024-03-10 is %j", (deadline, status) => {
    expect(deadlineStatus(deadline, "2024-03-10")).toBe(status);
  });

  it("lays out six weeks from the Sunday on or before the first, across a clock change", () => {
    process.env.TZ = "America/New_York";
    const grid = calendarGrid(2024, 2);
    expect(grid).toHaveLength(6);
    expect(grid.every((row) => row.length === 7)).toBe(true);
    expect(grid[0][0]).toEqual({ iso: "2024-02-25", day: 25, inMonth: false });
    expect(grid[0][5]).toEqual({ iso: "2024-03-01", day: 1, inMonth: true });
    const days = grid.flat().map((c) => c.iso);
    expect(new Set(days).size).toBe(42);
    expect(days).toContain("2024-03-10");
    expect(days).toContain("2024-03-11");
    expect(grid[5][6].iso).toBe("2024-04-06");
  });
});

describe("saving and loading task lists", () => {
  it("stores the first 500 of 600 and answers that it wrote", async () => {
    const bridge = testBridge();
    bridge.on("save_project_tasks", () => null);
    const tasks = Array.from({ length: 600 }, (_, i) => task(`t${i}`));
    await expect(saveProjectTasks("p", tasks)).resolves.toBe(true);
    const [args] = bridge.callsOf("save_project_tasks");
    expect(args.scopeId).toBe("p");
    expect((args.tasks as ProjectTask[]).map((t) => t.id)).toEqual(tasks.slice(0, 500).map((t) => t.id));
  });

  it("never rejects: a failing backend or a list too large to store answers false", async () => {
    await expect(saveProjectTasks("p", [task("a")])).resolves.toBe(false);
    testBridge().on("save_project_tasks", () => null);
    const huge = [{ ...task("a"), text: "x".repeat(2_000_001) }];
    await expect(saveProjectTasks("p", huge)).resolves.toBe(false);
    // Only the first, failing call reached the backend.
    expect(testBridge().callsOf("save_project_tasks")).toHaveLength(1);
  });

  it("loads only entries with text id and text; a failure or a non-list is empty", async () => {
    const bridge = testBridge();
    bridge.on("get_project_tasks", () => [task("a"), { id: 1, text: "x" }, { id: "b" }, null, "s", task("c")]);
    expect((await loadProjectTasks("p")).map((t) => t.id)).toEqual(["a", "c"]);
    bridge.on("get_project_tasks", () => ({ not: "a list" }));
    expect(await loadProjectTasks("p")).toEqual([]);
    bridge.on("get_project_tasks", () => Promise.reject("Query project tasks"));
    expect(await loadProjectTasks("p")).toEqual([]);
  });

  it("the loader for pages that save rejects with the backend's text instead of answering an empty list", async () => {
    const bridge = testBridge();
    bridge.on("get_project_tasks", () => Promise.reject("Query project tasks"));
    await expect(fetchProjectTasks("p")).rejects.toBe("Query project tasks");
    bridge.on("get_project_tasks", () => [task("a")]);
    expect((await fetchProjectTasks("p")).map((t) => t.id)).toEqual(["a"]);
  });
});

describe("legacy task migration", () => {
  beforeEach(() => forgetLegacyMigration());

  function legacy(id: string, value: string) {
    localStorage.setItem(`lumra-project-tasks:${id}`, value);
  }
  const kept = () => Object.keys(localStorage).filter((k) => k.startsWith("lumra-project-tasks:")).sort();

  it("moves lists into projects without tasks and drops the copies; runs once per page load", async () => {
    const bridge = testBridge();
    const stored: Record<string, ProjectTask[]> = { full: [task("server")] };
    bridge.on("get_project_tasks", (a) => stored[a.scopeId as string] ?? []);
    bridge.on("save_project_tasks", (a) => {
      stored[a.scopeId as string] = a.tasks as ProjectTask[];
      return null;
    });
    legacy("empty", JSON.stringify([task("a"), { bad: true }]));
    legacy("full", JSON.stringify([task("local")]));
    legacy("garbage", "{not json");
    localStorage.setItem("lumra-project-tasks:", "[]");
    await migrateLegacyProjectTasks();
    expect(stored.empty.map((t) => t.id)).toEqual(["a"]);
    // A project with tasks keeps them, untouched.
    expect(stored.full.map((t) => t.id)).toEqual(["server"]);
    expect(bridge.callsOf("save_project_tasks").map((a) => a.scopeId)).toEqual(["empty"]);
    expect(kept()).toEqual(["lumra-project-tasks:"]);
    legacy("later", JSON.stringify([task("z")]));
    await migrateLegacyProjectTasks();
    expect(kept()).toContain("lumra-project-tasks:later");
  });

  it.each<[string, (b: ReturnType<typeof testBridge>) => void, number]>([
    ["the load fails", (b) => b.on("get_project_tasks", () => Promise.reject("Local store not initialized")), 1],
    ["the save fails", (b) => (b.on("get_project_tasks", () => []), b.on("save_project_tasks", () => Promise.reject("Insert failed"))), 1],
    ["the list is over the saved limit", (b) => (b.on("get_project_tasks", () => []), b.on("save_project_tasks", () => null)), 600],
  ])("keeps the key when %s", async (_n, arrange, count) => {
    const bridge = testBridge();
    arrange(bridge);
    legacy("p", JSON.stringify(Array.from({ length: count }, (_, i) => task(`t${i}`))));
    await migrateLegacyProjectTasks();
    expect(kept()).toEqual(["lumra-project-tasks:p"]);
    if (count > 500) expect(bridge.callsOf("save_project_tasks")).toHaveLength(0);
  });
});

describe("reminder check", () => {
  const projects = [
    { id: "p1", name: "Alpha" },
    { id: "p2", name: "Beta" },
  ];
  function tasksBy(lists: Record<string, ProjectTask[]>) {
    return async (id: string) => lists[id] ?? [];
  }

  it("lists overdue and today's tasks by deadline, skipping done, undated and upcoming ones", async () => {
    const notify = vi.fn(async () => true);
    const load = tasksBy({
      p1: [task("a", "2024-03-10"), task("b", "2024-03-01"), task("done", "2024-03-01", true), task("nodate")],
      p2: [task("c", "2024-03-10"), task("later", "2024-03-11")],
    });
    const { due } = await runReminderCheck(projects, { today: "2024-03-10", notify, load });
    expect(due.map((t) => [t.id, t.status, t.projectName])).toEqual([
      ["b", "overdue", "Alpha"],
      ["a", "today", "Alpha"],
      ["c", "today", "Beta"],
    ]);
    expect(notify.mock.calls[0]).toEqual(["Overdue · Alpha", "task b"]);
    expect(notify.mock.calls[1]).toEqual(["Due today · Alpha", "task a"]);
  });

  it("six newly due tasks raise four notifications, record all six, and the next check raises none", async () => {
    const notify = vi.fn(async () => true);
    const load = tasksBy({ p1: Array.from({ length: 6 }, (_, i) => task(`t${i}`, "2024-03-10")) });
    const first = await runReminderCheck(projects, { today: "2024-03-10", notify, load });
    expect(first.newlyNotified).toBe(4);
    expect(notifiedKeys()).toEqual(Array.from({ length: 6 }, (_, i) => `t${i}:2024-03-10`));
    const second = await runReminderCheck(projects, { today: "2024-03-10", notify, load });
    expect(second.newlyNotified).toBe(0);
    expect(notify).toHaveBeenCalledTimes(4);
  });

  it("counts only notifications really sent; a moved deadline notifies again", async () => {
    const notify = vi.fn(async (_t: string, body: string) => body !== "task a");
    const lists = { p1: [task("a", "2024-03-10"), task("b", "2024-03-10")] };
    const first = await runReminderCheck(projects, { today: "2024-03-10", notify, load: tasksBy(lists) });
    expect(first.newlyNotified).toBe(1);
    lists.p1[0] = task("a", "2024-03-09");
    const second = await runReminderCheck(projects, { today: "2024-03-10", notify, load: tasksBy(lists) });
    expect(second.newlyNotified).toBe(0);
    expect(notifiedKeys()).toContain("a:2024-03-09");
    expect(notify).toHaveBeenCalledTimes(3);
  });

  it("keeps only the newest 200 keys, and reads a broken list as empty", async () => {
    localStorage.setItem(NOTIFIED_KEY, JSON.stringify(Array.from({ length: 199 }, (_, i) => `old${i}:2024-01-01`).concat([7 as unknown as string])));
    const load = tasksBy({ p1: [task("x", "2024-03-10"), task("y", "2024-03-10")] });
    await runReminderCheck(projects, { today: "2024-03-10", notify: async () => true, load });
    const keys = notifiedKeys();
    expect(keys).toHaveLength(200);
    expect(keys[0]).toBe("old1:2024-01-01");
    expect(keys.slice(-2)).toEqual(["x:2024-03-10", "y:2024-03-10"]);
    localStorage.setItem(NOTIFIED_KEY, "{broken");
    expect(notifiedKeys()).toEqual([]);
  });
});
