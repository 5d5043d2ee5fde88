// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { ActiveProjectProvider, useActiveProject } from "../services/activeProject";
import { runFlushHandlers } from "../services/flush";
import { OPEN_QUICK_NOTE } from "../services/navigation";
import { QuickNotePanel } from "./QuickNotePanel";

function PickProject() {
  const { setActiveProjectId, projects } = useActiveProject();
  return <button onClick={() => setActiveProjectId(projects[0]?.id ?? null)}>pick project</button>;
}

let created = 0;
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
  created = 0;
  const bridge = testBridge();
  bridge.on("get_projects", () => [{ id: "p1", name: "Thesis", description: "", domain: "", created_at: "", updated_at: "" }]);
  bridge.on("create_note", () => ({ id: `srv${++created}` }));
  bridge.on("update_note", (a) => ({ id: a.id }));
  bridge.on("assign_note", (a) => ({ id: a.id }));
});
afterEach(() => vi.useRealTimers());

const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const wait = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

async function setup() {
  render(
    <ActiveProjectProvider>
      <PickProject />
      <QuickNotePanel />
    </ActiveProjectProvider>,
  );
  await flush();
}
const openPanel = () => act(() => void window.dispatchEvent(new Event(OPEN_QUICK_NOTE)));
const text = () => screen.getByPlaceholderText("Start typing...") as HTMLTextAreaElement;
const type = (value: string) => fireEvent.change(text(), { target: { value } });
const state = () => screen.getByRole("status").textContent;
const creates = () => testBridge().callsOf("create_note");
const updates = () => testBridge().callsOf("update_note");

describe("Quick Note", () => {
  it("six openings keep five notes; the first is gone", async () => {
    await setup();
    openPanel();
    type("the first");
    for (let i = 0; i < 5; i++) openPanel();
    const dots = screen.getAllByRole("button", { name: /^Note \d$/ });
    expect(dots.map((d) => d.getAttribute("title"))).toEqual(["Note 1", "Note 2", "Note 3", "Note 4", "Note 5"]);
    const contents = dots.map((d) => (fireEvent.click(d), text().value));
    expect(contents).not.toContain("the first");
  });

  it("two lines and a pause store a note titled with the first line, cut to 50 characters, in the active project", async () => {
    await setup();
    fireEvent.click(screen.getByText("pick project"));
    openPanel();
    const first = "A".repeat(80);
    type(`${first}\nsecond line`);
    await wait(999);
    expect(creates()).toHaveLength(0);
    await wait(1);
    expect(creates()).toEqual([{ title: "A".repeat(50), content: `${first}\nsecond line`, scopeId: "p1" }]);
    expect(testBridge().callsOf("assign_note")).toEqual([{ id: "srv1", scopeId: "p1" }]);
    expect(state()).toBe("Saved");
  });

  it("fast typing makes one note; edits during its creation follow as an update", async () => {
    await setup();
    openPanel();
    let release!: () => void;
    testBridge().on("create_note", () => new Promise((r) => (release = () => r({ id: "srv1" }))));
    for (const v of ["h", "he", "hel", "hell", "hello"]) {
      type(v);
      await wait(300);
    }
    await wait(700);
    expect(creates()).toHaveLength(1);
    expect(state()).toBe("Saving...");
    type("hello again");
    await wait(1000);
    expect(creates()).toHaveLength(1);
    await act(async () => release());
    await flush();
    expect(creates()).toHaveLength(1);
    expect(updates()).toEqual([{ id: "srv1", title: "hello again", content: "hello again" }]);
    expect(state()).toBe("Saved");
  });

  it("a failed save shows Not saved and logs; the next edit saves, and only then shows Saved", async () => {
    await setup();
    openPanel();
    testBridge().on("create_note", () => Promise.reject("Local store not initialized"));
    type("draft");
    await wait(1000);
    await flush();
    expect(creates()).toHaveLength(1); // no second create behind the user's back
    expect(state()).toBe("Not saved");
    expect(console.error).toHaveBeenCalledWith("Quick note save failed:", "Local store not initialized");
    testBridge().on("create_note", () => ({ id: "srv9" }));
    type("draft 2");
    expect(state()).not.toBe("Saved");
    await wait(1000);
    await flush();
    expect(state()).toBe("Saved");
    expect(creates().at(-1)).toMatchObject({ content: "draft 2" });
  });

  it("a failed note is tried again by the leave flush", async () => {
    await setup();
    openPanel();
    testBridge().on("create_note", () => Promise.reject("offline"));
    type("keep me");
    await wait(1000);
    await flush();
    testBridge().on("create_note", () => ({ id: "srv5" }));
    act(() => runFlushHandlers());
    await flush();
    expect(state()).toBe("Saved");
    expect(creates().at(-1)).toMatchObject({ content: "keep me" });
  });

  it("switching notes within a second saves the pending one first", async () => {
    await setup();
    openPanel();
    openPanel();
    type("unsaved words");
    await wait(400);
    fireEvent.click(screen.getByRole("button", { name: "Note 2" }));
    await flush();
    expect(creates()).toEqual([{ title: "unsaved words", content: "unsaved words", scopeId: null }]);
    await wait(2000);
    expect(creates()).toHaveLength(1);
  });

  it("adding a note saves the pending one first", async () => {
    await setup();
    openPanel();
    type("before the plus");
    fireEvent.click(screen.getByRole("button", { name: "New note" }));
    await flush();
    expect(creates()).toHaveLength(1);
    expect(text().value).toBe("");
  });

  it("the leave flush writes the note whose timer runs, once", async () => {
    await setup();
    openPanel();
    type("closing now");
    act(() => runFlushHandlers());
    await flush();
    expect(creates()).toHaveLength(1);
    await wait(2000);
    expect(creates()).toHaveLength(1);
    expect(updates()).toHaveLength(0);
  });

  it("blank content sends nothing and shows idle", async () => {
    await setup();
    openPanel();
    type("   \n ");
    await wait(1000);
    act(() => runFlushHandlers());
    await flush();
    expect(creates()).toHaveLength(0);
    expect(state()).toBe("\u00a0");
  });

  it("closing keeps the notes; the next opening adds one in front", async () => {
    await setup();
    openPanel();
    type("kept");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await wait(200);
    expect(screen.queryByPlaceholderText("Start typing...")).toBeNull();
    openPanel();
    expect(text().value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "Note 2" }));
    expect(text().value).toBe("kept");
  });
});
