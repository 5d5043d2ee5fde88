// @vitest-environment jsdom
// Two writers on one note: the page sends the stamp of the copy it holds, a
// refused save keeps the user's text and asks, and a note changed elsewhere
// while nothing is unsaved here is shown as stored.
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ChatProvider } from "../../services/chat/ChatProvider";
import { ToastArea, ToastProvider } from "../../components/toast";
import { ActiveProjectProvider } from "../../services/activeProject";
import { runFlushHandlers } from "../../services/flush";
import { ShellChatProvider } from "../../services/shellChat";
import { testBridge, type FakeBridge } from "../../test/fakeBridge";
import { clearFullContent } from "../fullContent";
import NotesPage from "../NotesPage";

interface StoredNote {
  id: string;
  title: string;
  content: string;
  updated_at: string;
  created_at: string;
  scope_id: string | null;
}

const CHANGED = "Changed elsewhere: the stored note is newer than the copy being saved.";

/** A store that moves updated_at on every write and refuses a write sent with an older stamp, as the backend does. */
function noteStore(bridge: FakeBridge, notes: StoredNote[]) {
  const store = new Map(notes.map((n) => [n.id, { ...n }]));
  let clock = 0;
  const stamp = () => `2026-03-07T12:00:${String(++clock).padStart(2, "0")}Z`;
  bridge.on("get_projects", () => []);
  bridge.on("model_notes_get", () => ({ context: "", tasks: [] }));
  bridge.on("get_notes", () => [...store.values()].map(({ content, ...n }) => ({ ...n, preview: content.slice(0, 120) })));
  bridge.on("get_note", (a) => (store.has(a.id as string) ? { ...store.get(a.id as string)! } : null));
  bridge.on("create_note", (a) => {
    const n = { id: `n${store.size + 1}`, title: a.title as string, content: (a.content as string) ?? "", updated_at: stamp(), created_at: "", scope_id: (a.scopeId as string) ?? null };
    store.set(n.id, n);
    return { ...n };
  });
  bridge.on("update_note", (a) => {
    const n = store.get(a.id as string);
    if (!n) throw "Note not found";
    if (a.expectedUpdatedAt !== undefined && a.expectedUpdatedAt !== n.updated_at) throw CHANGED;
    if (a.title !== undefined) n.title = a.title as string;
    if (a.content !== undefined) n.content = a.content as string;
    n.updated_at = stamp();
    return { ...n };
  });
  bridge.on("assign_note", (a) => {
    const n = store.get(a.id as string)!;
    n.scope_id = (a.scopeId as string) ?? null;
    n.updated_at = stamp();
    return { ...n };
  });
  /** Another window's write. */
  const writeElsewhere = (id: string, content: string) => {
    const n = store.get(id)!;
    n.content = content;
    n.updated_at = stamp();
  };
  return { store, writeElsewhere };
}

function setup(notes: StoredNote[], projects: { id: string; name: string }[] = []) {
  const bridge = testBridge();
  const db = noteStore(bridge, notes);
  bridge.on("get_projects", () => projects.map((p) => ({ ...p, description: "", domain: "", created_at: "", updated_at: "" })));
  render(
    <MemoryRouter initialEntries={["/notes"]}>
      <ToastProvider>
        <ActiveProjectProvider>
          <ChatProvider>
            <ShellChatProvider>
              <NotesPage />
              <ToastArea />
            </ShellChatProvider>
          </ChatProvider>
        </ActiveProjectProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
  return { bridge, ...db };
}

const note = (id: string, content: string, title = "Plan"): StoredNote => ({ id, title, content, updated_at: "2026-03-07T11:00:00Z", created_at: "", scope_id: null });
const editorBox = () => document.querySelector(".notes-editor__content") as HTMLElement;

async function openNote(title: string) {
  fireEvent.click(await screen.findByRole("button", { name: `Open ${title}` }));
  await waitFor(() => expect(screen.getByRole("status", { name: "" }).textContent).toBe("Saved"));
}

/** Types through the editor's own command, as a keystroke would. */
function typeInNote(text: string) {
  const view = (editorBox() as unknown as { editor?: { commands: { insertContent(t: string): void } } }).editor;
  act(() => {
    view!.commands.insertContent(text);
  });
}

const saveIndicator = () => document.querySelector(".docs-save-indicator")!.textContent;

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  clearFullContent();
  // The editor scrolls the caret into view, which jsdom cannot measure.
  const none = () => ({ length: 0, item: () => null, [Symbol.iterator]: [][Symbol.iterator] }) as unknown as DOMRectList;
  Element.prototype.getClientRects ??= none;
  Range.prototype.getClientRects ??= none;
  Range.prototype.getBoundingClientRect ??= () => new DOMRect();
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("a note written elsewhere while it is open", () => {
  it("sends the stamp it read; a refused save keeps the text, says Changed elsewhere and writes nothing more", async () => {
    const { bridge, store, writeElsewhere } = setup([note("a", "<p>first</p>")]);
    await openNote("Plan");
    writeElsewhere("a", "<p>theirs</p>");
    typeInNote(" mine");
    await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("Changed elsewhere"), { timeout: 5000 });
    expect(bridge.callsOf("update_note")[0]).toMatchObject({ id: "a", expectedUpdatedAt: "2026-03-07T11:00:00Z" });
    expect(editorBox().textContent).toContain("mine");
    expect(store.get("a")!.content).toBe("<p>theirs</p>");
    expect(saveIndicator()).toBe("Not saved");
    // Typing on arms no write to the stored note; leaving the window keeps the text as a copy instead.
    typeInNote(" more");
    act(() => runFlushHandlers());
    await waitFor(() => expect([...store.values()].find((n) => n.title === "Plan (your copy)")?.content).toContain("more"));
    expect(bridge.callsOf("update_note").filter((a) => a.id === "a")).toHaveLength(1);
    expect(store.get("a")!.content).toBe("<p>theirs</p>");
  });

  it("Reload keeps the user's text as a note of its own and shows the stored note", async () => {
    const { store, writeElsewhere } = setup([note("a", "<p>first</p>")]);
    await openNote("Plan");
    writeElsewhere("a", "<p>theirs</p>");
    typeInNote(" mine");
    const banner = await screen.findByRole("alert", {}, { timeout: 5000 });
    fireEvent.click(within(banner).getByRole("button", { name: "Reload" }));
    await waitFor(() => expect(editorBox().textContent).toBe("theirs"));
    const copy = [...store.values()].find((n) => n.title === "Plan (your copy)");
    expect(copy?.content).toContain("mine");
    expect(store.get("a")!.content).toBe("<p>theirs</p>");
    expect(screen.getByText("Your text was kept as the note “Plan (your copy)”.")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    // The stored note, now held with its own stamp, saves again.
    typeInNote("!");
    await waitFor(() => expect(store.get("a")!.content).toContain("!"), { timeout: 5000 });
  });

  it("Keep mine writes the user's text over the stored note", async () => {
    const { store, writeElsewhere } = setup([note("a", "<p>first</p>")]);
    await openNote("Plan");
    writeElsewhere("a", "<p>theirs</p>");
    typeInNote(" mine");
    const banner = await screen.findByRole("alert", {}, { timeout: 5000 });
    fireEvent.click(within(banner).getByRole("button", { name: "Keep mine" }));
    await waitFor(() => expect(store.get("a")!.content).toContain("mine"));
    expect(store.get("a")!.content).not.toContain("theirs");
    await waitFor(() => expect(saveIndicator()).toBe("Saved"));
    expect([...store.values()]).toHaveLength(1);
  });

  it("Back with the conflict open keeps the user's text as a copy and leaves the stored note alone", async () => {
    const { store, writeElsewhere } = setup([note("a", "<p>first</p>")]);
    await openNote("Plan");
    writeElsewhere("a", "<p>theirs</p>");
    typeInNote(" mine");
    await screen.findByRole("alert", {}, { timeout: 5000 });
    fireEvent.click(screen.getByRole("button", { name: "Back to notes" }));
    await waitFor(() => expect([...store.values()].find((n) => n.title === "Plan (your copy)")?.content).toContain("mine"));
    expect(store.get("a")!.content).toBe("<p>theirs</p>");
  });
});

describe("notes-changed for the open note", () => {
  it("opening a note writes nothing back", async () => {
    const { bridge } = setup([note("a", "<p>first</p>")]);
    await openNote("Plan");
    // Nothing waits to be written: the leave flush sends nothing.
    act(() => runFlushHandlers());
    expect(bridge.callsOf("update_note")).toHaveLength(0);
  });

  it("shows the stored note when nothing here is unsaved", async () => {
    const { bridge, writeElsewhere } = setup([note("a", "<p>first</p>")]);
    await openNote("Plan");
    writeElsewhere("a", "<p>the assistant's</p>");
    act(() => bridge.emit("notes-changed", null));
    await waitFor(() => expect(editorBox().textContent).toBe("the assistant's"));
    expect(bridge.callsOf("update_note")).toHaveLength(0);
  });

  it("keeps an unsaved edit in place; its save then meets the conflict", async () => {
    const { bridge, writeElsewhere } = setup([note("a", "<p>first</p>")]);
    await openNote("Plan");
    typeInNote(" mine");
    writeElsewhere("a", "<p>the assistant's</p>");
    act(() => bridge.emit("notes-changed", null));
    // The list reloads; the open note keeps the typed text.
    await waitFor(() => expect(bridge.callsOf("get_notes").length).toBeGreaterThan(1));
    expect(editorBox().textContent).toContain("mine");
    await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("Changed elsewhere"), { timeout: 5000 });
  });
});

describe("the page's own assignment to a project", () => {
  async function assignTo(name: string) {
    const trigger = document.querySelector(".notes-editor__assign") as HTMLButtonElement;
    await waitFor(() => expect(trigger.disabled).toBe(false));
    trigger.focus();
    fireEvent.keyDown(trigger, { key: "Enter" });
    fireEvent.click(await screen.findByRole("menuitemradio", { name }));
  }

  it.each([
    { case: "nothing written elsewhere: the next save goes through", elsewhere: false },
    { case: "another window wrote in between: the next save still finds out", elsewhere: true },
  ])("$case", async ({ elsewhere }) => {
    const { store, writeElsewhere } = setup([note("a", "<p>first</p>")], [{ id: "p1", name: "Thesis" }]);
    await openNote("Plan");
    if (elsewhere) writeElsewhere("a", "<p>theirs</p>");
    await assignTo("Thesis");
    await waitFor(() => expect(store.get("a")!.scope_id).toBe("p1"));
    typeInNote(" mine");
    if (elsewhere) {
      await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("Changed elsewhere"), { timeout: 5000 });
      expect(store.get("a")!.content).toBe("<p>theirs</p>");
    } else {
      await waitFor(() => expect(store.get("a")!.content).toContain("mine"), { timeout: 5000 });
      expect(screen.queryByRole("alert")).toBeNull();
      expect([...store.values()].some((n) => n.title.endsWith("(your copy)"))).toBe(false);
    }
  });
});
