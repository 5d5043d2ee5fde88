// @vitest-environment jsdom
// A long stored conversation on the chat page: only its newest messages
// are loaded and only a window of those drawn, scrolling up loads older
// ones in place, Ctrl+F finds messages that are neither loaded nor drawn,
// and a copy across messages takes the text of those not drawn from the
// conversation.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { ActiveProjectProvider } from "../services/activeProject";
import { testBridge } from "../test/fakeBridge";
import { serveConversation } from "../test/storedConversation";
import { EARLIER_PAGE_MESSAGES, OPEN_WINDOW_MESSAGES } from "../services/chat/chatStore";
import { ChatProvider, useChat } from "../services/chat/ChatProvider";
import ChatPage from "./ChatPage";
import { findMatches, MAX_MATCHES, shiftedMatch } from "./messageFind";
import { withPinned } from "./messageWindow";
import type { ChatMessage } from "../services/chat/types";

const COUNT = 400;
const rows = Array.from({ length: COUNT }, (_, i) => ({
  id: `m${i}`,
  role: i % 2 === 0 ? "user" : "assistant",
  content: i % 2 === 0 ? `Question ${i}` : `Answer ${i} about apples`,
  created_at: "2026-01-01T10:00:00Z",
}));

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const bridge = testBridge();
  bridge.on("check_model_exists", () => ({ exists: true, size_bytes: 2, path: "/m" }));
  bridge.on("is_model_ready", () => true);
  bridge.on("model_startup_status", () => ({ stage: "ready", chat_ready: true, server_ready: true }));
  bridge.on("get_projects", () => []);
  serveConversation(bridge, rows);
});

function Opener() {
  const chat = useChat();
  return (
    <button type="button" onClick={() => void chat.openConversation("long", "Long")}>
      open long
    </button>
  );
}

async function openLong() {
  render(
    <MemoryRouter initialEntries={["/chat"]}>
      <ChatProvider>
        <ActiveProjectProvider>
          <Opener />
          <ChatPage />
        </ActiveProjectProvider>
      </ChatProvider>
    </MemoryRouter>,
  );
  await screen.findByText("How can I help?");
  fireEvent.click(screen.getByText("open long"));
  await waitFor(() => expect(document.querySelectorAll(".chat-message").length).toBeGreaterThan(0));
  // jsdom lays nothing out: scroll by hand to where the end of the estimated heights lies.
  const list = document.querySelector<HTMLElement>(".chat-messages")!;
  list.scrollTop = COUNT * 124;
  fireEvent.scroll(list);
  await waitFor(() => expect(drawn()).toContain(`m${COUNT - 1}`));
}

const drawn = () => [...document.querySelectorAll<HTMLElement>(".chat-message")].map((m) => m.dataset.messageId);

describe("a long conversation on the chat page", () => {
  it("draws a window of its messages, not all of them", async () => {
    await openLong();
    const ids = drawn();
    expect(ids.length).toBeGreaterThan(3);
    expect(ids.length).toBeLessThan(60);
  });

  it("near the top of what is loaded, older messages come in above and the reader's place stays", async () => {
    await openLong();
    const windows = () => testBridge().callsOf("get_conversation_window");
    expect(windows()).toEqual([{ conversationId: "long", limit: OPEN_WINDOW_MESSAGES }]);
    const list = document.querySelector<HTMLElement>(".chat-messages")!;
    // jsdom lays nothing out: give the list a height and a length, as a drawn one has.
    Object.defineProperty(list, "clientHeight", { configurable: true, value: 600 });
    Object.defineProperty(list, "scrollHeight", { configurable: true, value: COUNT * 124 });
    list.scrollTo = ((to: ScrollToOptions) => void (list.scrollTop = to.top ?? list.scrollTop)) as typeof list.scrollTo;
    list.scrollTop = 120 * 124;
    fireEvent.scroll(list);
    expect(windows()).toHaveLength(1);
    list.scrollTop = 100;
    fireEvent.scroll(list);
    await waitFor(() => expect(document.querySelector('[data-message-id="m0"]')).toBeNull());
    expect(windows()[1]).toEqual({ conversationId: "long", beforeOrdinal: COUNT - OPEN_WINDOW_MESSAGES, limit: EARLIER_PAGE_MESSAGES });
    // The first message loaded before now stands where it stood, moved down by what came in above it.
    await waitFor(() => expect(list.scrollTop).toBe(100 + (COUNT - OPEN_WINDOW_MESSAGES) * 124));
    fireEvent.scroll(list);
    await waitFor(() => expect(drawn()).toContain(`m${COUNT - OPEN_WINDOW_MESSAGES}`));
    expect(drawn()).not.toContain("m0");
    expect(windows()).toHaveLength(2);
  });

  it("Ctrl+F finds a message that is neither loaded nor drawn, counts the matches and steps through them", async () => {
    await openLong();
    expect(drawn()).not.toContain("m3");
    expect(testBridge().callsOf("get_conversation_window")).toHaveLength(1);
    fireEvent.keyDown(window, { key: "f", ctrlKey: true });
    const box = await screen.findByRole("searchbox", { name: "Find in conversation" });
    fireEvent.change(box, { target: { value: "ANSWER 3 " } });
    await waitFor(() => expect(document.querySelector(".chat-row--found .chat-message")?.getAttribute("data-message-id")).toBe("m3"));
    expect(screen.getByText("1 of 1")).toBeTruthy();
    fireEvent.change(box, { target: { value: "apples" } });
    await screen.findByText(/ of 200$/);
    const first = Number(document.querySelector(".chat-find__count")!.textContent!.split(" ")[0]);
    fireEvent.keyDown(box, { key: "Enter" });
    await screen.findByText(`${(first % 200) + 1} of 200`);
    fireEvent.keyDown(box, { key: "Enter", shiftKey: true });
    await screen.findByText(`${first} of 200`);
    fireEvent.change(box, { target: { value: "pears" } });
    await screen.findByText("No matches");
    fireEvent.keyDown(box, { key: "Escape" });
    expect(screen.queryByRole("searchbox")).toBeNull();
    expect(document.querySelector(".chat-row--found")).toBeNull();
  });

  it("a copy from one drawn message to another takes the messages between that are not drawn from the conversation", async () => {
    await openLong();
    // Pin the far message through a search, so both ends are drawn with the window's gap between them.
    fireEvent.keyDown(window, { key: "f", ctrlKey: true });
    const box = await screen.findByRole("searchbox", { name: "Find in conversation" });
    fireEvent.change(box, { target: { value: "Question 0" } });
    await waitFor(() => expect(drawn()).toContain("m0"));
    const ids = drawn();
    const lastId = ids[ids.length - 1]!;
    const lastIndex = Number(lastId.slice(1));
    expect(lastIndex).toBeGreaterThan(100);
    const start = document.querySelector(`[data-message-id="m0"] .chat-message__text`)!.firstChild!;
    const end = document.querySelector(`[data-message-id="${lastId}"] .chat-message__bubble`)!;
    const range = document.createRange();
    range.setStart(start, "Ques".length);
    range.setEndAfter(end);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    const data = new Map<string, string>();
    const event = new Event("copy", { bubbles: true, cancelable: true }) as Event & { clipboardData: unknown };
    event.clipboardData = { setData: (type: string, value: string) => data.set(type, value), getData: (type: string) => data.get(type) ?? "" };
    act(() => void document.querySelector(".chat-messages")!.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    const text = data.get("text/plain")!;
    expect(text.startsWith("tion 0")).toBe(true);
    for (let i = 1; i < lastIndex; i++) expect(text).toContain(i % 2 === 0 ? `Question ${i}` : `Answer ${i} about apples`);
    expect(text.indexOf("Question 2")).toBeLessThan(text.indexOf("Question 4"));
  });
});

describe("find and window helpers", () => {
  const msg = (role: ChatMessage["role"], content: string): ChatMessage => ({ id: content, role, content, timestamp: 0 });

  it.each([
    ["each occurrence counts, case ignored", [msg("user", "Apple apple"), msg("assistant", "no"), msg("assistant", "APPLE")], "apple", [0, 0, 2]],
    ["tool results are not searched", [msg("tool", "apple"), msg("user", "apple")], "apple", [1]],
    ["an empty query finds nothing", [msg("user", "apple")], "", []],
    ["occurrences do not overlap", [msg("user", "aaaa")], "aa", [0, 0]],
  ])("findMatches: %s", (_, messages, query, expected) => {
    expect(findMatches(messages as ChatMessage[], query as string)).toEqual(expected);
  });

  // Three messages came in above "c": matches at 0, 0 and 2 of them, then the old ones.
  const grown = [msg("user", "x x"), msg("user", "none"), msg("user", "x"), msg("user", "c x"), msg("user", "x")];
  const grownMatches = findMatches(grown, "x");
  it.each([
    ["the same match, moved past the new ones", { at: 1, head: "c x" }, "x", 4],
    ["the first of the old ones", { at: 0, head: "c x" }, "x", 3],
    ["a search that found nothing starts at the first match", { at: -1, head: "c x" }, "x", 0],
    ["no search, no match", { at: -1, head: "c x" }, "", -1],
    ["a list not grown above keeps nothing", { at: 1, head: "gone" }, "x", -1],
  ])("shiftedMatch: %s", (_, pos, query, expected) => {
    expect(shiftedMatch(grown, grownMatches, pos, query)).toBe(expected);
  });

  it("findMatches stops counting at its bound", () => {
    expect(findMatches([msg("user", "a".repeat(MAX_MATCHES + 50))], "a")).toHaveLength(MAX_MATCHES);
  });

  it.each([
    [[4, 5, 6], [], [4, 5, 6]],
    [[4, 5, 6], [0, 5], [0, 4, 5, 6]],
    [[4, 5, 6], [9, 99, -1], [4, 5, 6, 9]],
  ])("withPinned(%j, %j) draws %j", (range, pinned, expected) => {
    expect(withPinned(range, pinned, 10)).toEqual(expected);
  });
});
