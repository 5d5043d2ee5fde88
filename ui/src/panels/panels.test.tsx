// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ChatProvider } from "../services/chat/ChatProvider";
import { testBridge } from "../test/fakeBridge";
import { ActiveProjectProvider } from "../services/activeProject";
import { OPEN_RESEARCH_HISTORY, OPEN_SESSION_LOG } from "../services/navigation";
import { ResearchHistoryPanel } from "./ResearchHistoryPanel";
import { SessionLogPanel } from "./SessionLogPanel";
import { timeAgo } from "./timeAgo";

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function setup(panel: React.ReactNode) {
  render(
    <MemoryRouter initialEntries={["/notes"]}>
      <ChatProvider>
        <ActiveProjectProvider>
          {panel}
          <Where />
        </ActiveProjectProvider>
      </ChatProvider>
    </MemoryRouter>,
  );
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  testBridge().on("get_projects", () => []);
});

describe("time since a session was updated", () => {
  const now = Date.parse("2024-03-10T12:00:00Z");
  it.each([
    ["2024-03-10T11:59:30Z", "just now"],
    ["2024-03-10T11:55:00Z", "5m ago"],
    ["2024-03-10T10:20:00Z", "2h ago"],
    ["2024-03-09T12:30:00Z", "24h ago"],
    ["not a time", "not a time"],
  ])("%s reads %s", (iso, text) => {
    expect(timeAgo(iso, now)).toBe(text);
  });
});

describe("Session Log", () => {
  it("without an active project both tabs list the conversations without a project, and Open goes to the chat", async () => {
    const bridge = testBridge();
    bridge.on("get_scoped_conversations", () => [
      { id: "c1", title: null, scope_id: null, updated_at: new Date().toISOString(), metadata: { session_tags: [{ type: "feature-request", note: null, at: "" }, { type: "feedback" }] } },
    ]);
    bridge.on("get_conversation_messages", () => [
      { id: "m1", role: "user", content: "hi", tool_calls_json: null },
      { id: "m2", role: "assistant", content: null, tool_calls_json: "[{}]" },
      { id: "m3", role: "tool", content: "", tool_calls_json: null },
    ]);
    bridge.on("tag_conversation", () => null);
    setup(<SessionLogPanel />);
    act(() => void window.dispatchEvent(new Event(OPEN_SESSION_LOG)));
    expect(await screen.findByText("Untitled session")).not.toBeNull();
    expect(screen.getByText("FEATURE")).not.toBeNull();
    expect(screen.getByText("FEEDBACK")).not.toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "Unassigned" }));
    await waitFor(() => expect(bridge.callsOf("get_scoped_conversations")).toHaveLength(2));
    expect(bridge.callsOf("get_scoped_conversations")).toEqual([
      { scopeId: null, limit: 100 },
      { scopeId: null, limit: 100 },
    ]);
    // The second tab's list is drawn once its answer has arrived.
    fireEvent.click(await screen.findByText("Untitled session"));
    expect(await screen.findByText("(tool call)")).not.toBeNull();
    expect(screen.getByText("(empty)")).not.toBeNull();
    fireEvent.change(screen.getByPlaceholderText("Note (optional)"), { target: { value: "too slow" } });
    fireEvent.click(screen.getByRole("button", { name: "Feedback" }));
    await waitFor(() => expect(bridge.callsOf("tag_conversation")).toEqual([{ conversationId: "c1", what: "feedback", note: "too slow" }]));
    expect(screen.getByRole("button", { name: "Assign" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(screen.getByTestId("where").textContent).toBe("/chat");
  });

  it("a failed load logs and keeps the old list", async () => {
    testBridge().on("get_scoped_conversations", () => Promise.reject("Command get_scoped_conversations not found"));
    setup(<SessionLogPanel />);
    act(() => void window.dispatchEvent(new Event(OPEN_SESSION_LOG)));
    expect(await screen.findByText("No sessions in this project yet.")).not.toBeNull();
    expect(console.error).toHaveBeenCalledWith("Failed to load session log:", "Command get_scoped_conversations not found");
  });
});

describe("Research History", () => {
  afterEach(() => vi.useRealTimers());
  const entry = (id: string, over: object) => ({ id, kind: "reading", scope_id: null, query: null, url: null, title: null, snippet: null, saved: false, tags: [], created_at: "2024-03-10T12:00:00Z", ...over });

  it("links only http(s) addresses; other titles stay text", async () => {
    testBridge().on("get_research_history", () => [
      entry("a", { title: "Good page", url: "https://example.test/a" }),
      entry("b", { title: "Script", url: "javascript:alert(1)" }),
      entry("c", { title: null, url: "data:text/html,<b>x</b>" }),
      entry("d", { kind: "search", query: "tides" }),
      entry("e", { kind: "search", query: "" }),
    ]);
    setup(<ResearchHistoryPanel />);
    act(() => void window.dispatchEvent(new Event(OPEN_RESEARCH_HISTORY)));
    await screen.findByText("Good page");
    const links = [...document.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href"), a.getAttribute("rel")]);
    expect(links).toEqual([["Good page", "https://example.test/a", "noreferrer"]]);
    for (const t of ["Script", "data:text/html,<b>x</b>", "tides", "(empty query)"]) expect(screen.getByText(t).tagName).toBe("SPAN");
    expect(testBridge().callsOf("get_research_history")[0]).toEqual({ kind: null, scopeId: null, onlySaved: false, limit: 100 });
  });

  it("deletes only on a second click within 2 s", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const bridge = testBridge();
    bridge.on("get_research_history", () => [entry("a", { title: "Page" })]);
    bridge.on("delete_research_entry", () => null);
    setup(<ResearchHistoryPanel />);
    act(() => void window.dispatchEvent(new Event(OPEN_RESEARCH_HISTORY)));
    const del = await screen.findByRole("button", { name: "Delete entry" });
    fireEvent.click(del);
    expect(del.textContent).toBe("Confirm");
    await act(async () => void (await vi.advanceTimersByTimeAsync(2000)));
    expect(del.textContent).toBe("×");
    expect(bridge.callsOf("delete_research_entry")).toHaveLength(0);
    fireEvent.click(del);
    fireEvent.click(del);
    await waitFor(() => expect(bridge.callsOf("delete_research_entry")).toEqual([{ entryId: "a" }]));
  });
});

describe("panels and the keyboard", () => {
  it.each<[string, string, () => React.ReactNode, string]>([
    ["Session Log", OPEN_SESSION_LOG, () => <SessionLogPanel />, "Project"],
    ["Research History", OPEN_RESEARCH_HISTORY, () => <ResearchHistoryPanel />, "History"],
  ])("%s: focus moves to its chosen tab, Escape closes it and focus returns to the opener", async (name, event, panel, tab) => {
    testBridge().on("get_scoped_conversations", () => []);
    testBridge().on("get_research_history", () => []);
    setup(
      <>
        <button type="button" onClick={() => window.dispatchEvent(new Event(event))}>
          opener
        </button>
        {panel()}
      </>,
    );
    const opener = screen.getByRole("button", { name: "opener" });
    opener.focus();
    act(() => opener.click());
    const region = await screen.findByRole("region", { name });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("tab", { name: tab })));
    // An Escape meant for something outside the panel leaves it open.
    fireEvent.keyDown(opener, { key: "Escape" });
    expect(region.className).not.toContain("--exiting");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(document.activeElement).toBe(opener);
    await waitFor(() => expect(screen.queryByRole("region", { name })).toBeNull());
  });

  it("closing after the user clicked elsewhere leaves the focus where they put it", async () => {
    testBridge().on("get_scoped_conversations", () => []);
    setup(
      <>
        <button type="button" onClick={() => window.dispatchEvent(new Event(OPEN_SESSION_LOG))}>
          opener
        </button>
        <input aria-label="elsewhere" />
        <SessionLogPanel />
      </>,
    );
    const opener = screen.getByRole("button", { name: "opener" });
    opener.focus();
    act(() => opener.click());
    await waitFor(() => expect(document.activeElement?.getAttribute("role")).toBe("tab"));
    const elsewhere = screen.getByRole("textbox", { name: "elsewhere" });
    elsewhere.focus();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(document.activeElement).toBe(elsewhere);
  });
});
