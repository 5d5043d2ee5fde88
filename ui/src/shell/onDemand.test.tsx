// @vitest-environment jsdom
// The floating panels and the side chat load their code on first open.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { StrictMode, useEffect } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { noteOpening } from "../panels/earlyOpenings";
import { testBridge } from "../test/fakeBridge";
import { ActiveProjectProvider } from "../services/activeProject";
import { OPEN_QUICK_NOTE } from "../services/navigation";
import { OnDemand } from "./onDemand";
import { useShellChat } from "../services/shellChat";
import { ShellLayout } from "./ShellLayout";
import { ShellProviders } from "../test/ShellProviders";

const loaded = vi.hoisted(() => new Set<string>());
vi.mock("../panels/QuickNotePanel", async (original) => (loaded.add("quick note"), original()));
vi.mock("../panels/SessionLogPanel", async (original) => (loaded.add("session log"), original()));
vi.mock("../panels/ResearchHistoryPanel", async (original) => (loaded.add("research history"), original()));
vi.mock("../chat/SideChatPanel", async (original) => (loaded.add("side chat"), original()));

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  testBridge().on("get_projects", () => []);
  testBridge().on("get_project_tasks", () => []);
});

function Registers() {
  const { registerConfig } = useShellChat();
  useEffect(() => registerConfig({ title: "Draft", scopeId: "doc-1" }), [registerConfig]);
  return <p>the page</p>;
}

function renderShell() {
  return render(
    <ShellProviders path={"/notes"}>
        <ShellLayout>{() => <Registers />}</ShellLayout>
    </ShellProviders>,
  );
}

describe("parts of the shell loaded on first open", () => {
  // One shell for the whole walk: a module, once loaded, stays loaded.
  it("the shell draws without them; each loads when first opened, opens at once and keeps what it holds", async () => {
    renderShell();
    await screen.findByRole("button", { name: "Ask AI" });
    expect(screen.getByText("the page")).not.toBeNull();
    expect([...loaded]).toEqual([]);

    // Six openings before the code has arrived still make five notes.
    const quickNote = screen.getByRole("button", { name: "Open quick note" });
    for (let i = 0; i < 6; i++) fireEvent.click(quickNote);
    const text = (await screen.findByPlaceholderText("Start typing...")) as HTMLTextAreaElement;
    expect(screen.getAllByRole("button", { name: /^Note \d$/ })).toHaveLength(5);
    await waitFor(() => expect(document.activeElement).toBe(text));
    expect([...loaded]).toEqual(["quick note"]);

    fireEvent.click(screen.getByRole("button", { name: "Open session log" }));
    testBridge().on("get_scoped_conversations", () => []);
    expect(await screen.findByRole("region", { name: "Session Log" })).not.toBeNull();
    expect(loaded.has("research history")).toBe(false);

    fireEvent.click(screen.getByRole("button", { name: "Ask AI" }));
    const input = (await screen.findByRole("textbox", { name: "Message" })) as HTMLTextAreaElement;
    await waitFor(() => expect(document.activeElement).toBe(input));
    fireEvent.change(input, { target: { value: "half a question" } });
    fireEvent.keyDown(input, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("textbox", { name: "Message" })).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "Ask AI" }));
    expect(((await screen.findByRole("textbox", { name: "Message" })) as HTMLTextAreaElement).value).toBe("half a question");
    expect(loaded.has("side chat")).toBe(true);
    expect(loaded.has("research history")).toBe(false);
  });
});

describe("OnDemand", () => {
  it("a part whose code fails to load is logged, draws nothing, and the rest goes on", async () => {
    const load = () => Promise.reject(new Error("chunk gone"));
    render(
      <>
        <OnDemand wanted load={load} label="Side chat" />
        <p>the page</p>
      </>,
    );
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("[ErrorBoundary:Side chat]", expect.any(Error), expect.anything()));
    expect(screen.getByText("the page")).not.toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("openings asked for while a panel's code loads", () => {
  it("are carried out once it mounts, a development double mount included", async () => {
    // Imported here: the walk above checks that nothing loaded it before.
    const { QuickNotePanel } = await import("../panels/QuickNotePanel");
    noteOpening(OPEN_QUICK_NOTE);
    noteOpening(OPEN_QUICK_NOTE);
    render(
      <StrictMode>
        <ActiveProjectProvider>
          <QuickNotePanel />
        </ActiveProjectProvider>
      </StrictMode>,
    );
    const panel = await screen.findByRole("region", { name: "Quick Note" });
    await waitFor(() => expect(panel.className).toBe("notes-panel"));
    expect(screen.getAllByRole("button", { name: /^Note \d$/ })).toHaveLength(2);
    // Later openings come straight from the event and are not counted twice.
    act(() => void window.dispatchEvent(new Event(OPEN_QUICK_NOTE)));
    await waitFor(() => expect(screen.getAllByRole("button", { name: /^Note \d$/ })).toHaveLength(3));
  });
});
