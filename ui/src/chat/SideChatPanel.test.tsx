// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useEffect } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { ShellChatProvider, useShellChat, useShellChatConfig, type ShellChatConfig } from "../services/shellChat";
import { testBridge } from "../test/fakeBridge";
import { ChatProvider, useChat } from "../services/chat/ChatProvider";
import { SideChatPanel } from "./SideChatPanel";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  testBridge().on("chat_send", () => new Promise(() => {}));
});

let chat: ReturnType<typeof useChat>;

function Page({ config, selection = false }: { config: ShellChatConfig; selection?: boolean }) {
  const { setIsOpen, setHasSelection } = useShellChat();
  chat = useChat();
  useShellChatConfig(config);
  useEffect(() => setHasSelection(selection), [selection, setHasSelection]);
  return (
    <button type="button" onClick={() => setIsOpen(true)}>
      Ask AI
    </button>
  );
}

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function renderPanel(config: ShellChatConfig, selection = false) {
  return render(
    <MemoryRouter initialEntries={["/notes"]}>
      <ChatProvider>
        <ShellChatProvider>
          <Routes>
            <Route path="/notes" element={<Page config={config} selection={selection} />} />
            <Route path="*" element={<Where />} />
          </Routes>
          <SideChatPanel />
        </ShellChatProvider>
      </ChatProvider>
    </MemoryRouter>,
  );
}

const open = () => fireEvent.click(screen.getByRole("button", { name: "Ask AI" }));
const box = () => screen.getByRole("textbox", { name: "Message" }) as HTMLTextAreaElement;
const sends = () => testBridge().callsOf("chat_send");

function type(text: string) {
  fireEvent.change(box(), { target: { value: text } });
}

describe("sending", () => {
  it.each<[string, ShellChatConfig, string | null, string | undefined]>([
    ["the page's context and label", { title: "Draft", getContext: () => "Body text", getContextLabel: () => "Paragraph 2" }, "Body text", "Paragraph 2"],
    ["the title when the label is empty", { title: "Draft", getContext: () => "Body text", getContextLabel: () => "" }, "Body text", "Draft"],
    ["Page context without a title", { getContext: () => "Body text" }, "Body text", "Page context"],
    ["no context for an empty answer", { title: "Draft", getContext: () => "", getContextLabel: () => "Label" }, null, undefined],
    ["no context without the function", { title: "Draft" }, null, undefined],
  ])("sends %s", async (_n, config, context, label) => {
    renderPanel(config);
    open();
    type("  What is this?  ");
    fireEvent.keyDown(box(), { key: "Enter" });
    await waitFor(() => expect(sends()).toHaveLength(1));
    expect(sends()[0]).toMatchObject({ message: "What is this?", inlineContext: context, imageBase64: null });
    const user = chat.tabs[0].messages[0];
    expect(user.contextLabel).toBe(label);
    expect(box().value).toBe("");
    if (label) expect(screen.getByTitle("This context was sent with your message").textContent).toBe(label);
  });

  it("a throwing context function is logged and the message goes without context", async () => {
    renderPanel({
      title: "Draft",
      getContext: () => {
        throw new Error("selection gone");
      },
    });
    open();
    type("Hi");
    fireEvent.keyDown(box(), { key: "Enter" });
    await waitFor(() => expect(sends()).toHaveLength(1));
    expect(sends()[0].inlineContext).toBeNull();
    expect(console.error).toHaveBeenCalledWith("Inline chat context failed:", expect.any(Error));
  });

  it("Enter in an empty input sends nothing; while the tab runs it keeps the text", async () => {
    renderPanel({ title: "Draft" });
    open();
    fireEvent.keyDown(box(), { key: "Enter" });
    type("first");
    fireEvent.keyDown(box(), { key: "Enter" });
    await waitFor(() => expect(sends()).toHaveLength(1));
    type("second");
    fireEvent.keyDown(box(), { key: "Enter" });
    expect(box().value).toBe("second");
    expect((screen.getByRole("button", { name: "Send" }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => {});
    expect(sends()).toHaveLength(1);
    expect(chat.tabs[0].pendingMessage).toBeNull();
  });

  it("goes to the page's scope, or the active tab's when the page has none", async () => {
    renderPanel({ title: "Doc", scopeId: "doc-1" });
    open();
    type("about the doc");
    fireEvent.keyDown(box(), { key: "Enter" });
    await waitFor(() => expect(sends()).toHaveLength(1));
    expect(sends()[0].scopeId).toBe("doc-1");
    expect(chat.tabs.map((t) => t.scopeId)).toEqual([undefined, "doc-1"]);
  });
});

describe("the panel", () => {
  it("Escape closes it while typing, and the text is there when it opens again; other keys stay in it", () => {
    const pageKeys = vi.fn();
    window.addEventListener("keydown", pageKeys);
    renderPanel({ title: "Draft" });
    open();
    expect(document.activeElement).toBe(box());
    type("half a thought");
    fireEvent.keyDown(box(), { key: "b", ctrlKey: true });
    expect(pageKeys).not.toHaveBeenCalled();
    fireEvent.keyDown(box(), { key: "Escape" });
    expect(screen.queryByRole("textbox", { name: "Message" })).toBeNull();
    expect(pageKeys).toHaveBeenCalledTimes(1);
    open();
    expect(box().value).toBe("half a thought");
    window.removeEventListener("keydown", pageKeys);
  });

  it("the backdrop and the close button close it", () => {
    renderPanel({ title: "Draft" });
    open();
    fireEvent.click(document.querySelector(".side-chat__backdrop")!);
    expect(document.querySelector(".side-chat")).toBeNull();
    open();
    fireEvent.click(screen.getByTitle("Close chat"));
    expect(document.querySelector(".side-chat")).toBeNull();
  });

  it("shows the defaults of an empty tab, and Clear only with messages", async () => {
    renderPanel({});
    open();
    expect(screen.getByRole("heading", { name: "Ask AI" })).not.toBeNull();
    expect(screen.getByText("Ask questions about this content")).not.toBeNull();
    expect(screen.getByText('e.g. "Summarize the key points" or "Suggest improvements"')).not.toBeNull();
    expect(box().placeholder).toBe("Ask AI...");
    const clear = screen.getByTitle("Clear this document's chat") as HTMLButtonElement;
    expect(clear.disabled).toBe(true);
    type("hello");
    fireEvent.keyDown(box(), { key: "Enter" });
    await waitFor(() => expect(clear.disabled).toBe(false));
    fireEvent.click(clear);
    expect(chat.tabs[0].messages).toEqual([]);
  });

  it.each([
    ["no actions without applyTextAction", false, false],
    ["five disabled actions without a selection", true, false],
    ["enabled actions and the note with a selection", true, true],
  ])("%s", (_n, withActions, selection) => {
    const apply = vi.fn();
    renderPanel(withActions ? { title: "Doc", applyTextAction: apply } : { title: "Tables" }, selection);
    open();
    const note = screen.queryByText("Selection attached — the highlighted text is sent with your message");
    if (!withActions) {
      expect(screen.queryByRole("toolbar")).toBeNull();
      expect(note).toBeNull();
      return;
    }
    const buttons = [...screen.getByRole("toolbar", { name: "Selection actions" }).querySelectorAll("button")];
    expect(buttons.map((b) => [b.textContent, b.disabled, b.title])).toEqual(
      ["Improve", "Rephrase", "Shorten", "Expand", "Summarize"].map((l) => [l, !selection, selection ? l : "Select text in the document first"]),
    );
    expect(note !== null).toBe(selection);
    if (selection) {
      fireEvent.click(buttons[1]);
      expect(apply).toHaveBeenCalledWith("rewrite");
    }
  });
});

describe("messages", () => {
  async function withTurn(events: Record<string, unknown>[]) {
    renderPanel({ title: "Doc" });
    open();
    type("make it");
    fireEvent.keyDown(box(), { key: "Enter" });
    await waitFor(() => expect(sends()).toHaveLength(1));
    const tab_id = sends()[0].tabId;
    for (const e of events) act(() => testBridge().emit("chat-event", { tab_id, ...e }));
    await act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));
  }

  it("a created document shows its card and opens its route", async () => {
    await withTurn([
      { event_type: "tool_start", tool_name: "create_document", tool_call_id: "c1" },
      { event_type: "tool_end", tool_call_id: "c1", content: "ok", artifact: { kind: "document", title: "Plan", id: "d1", href: "/editor/d1" } },
    ]);
    const card = screen.getByRole("button", { name: /Document created/ });
    expect(card.textContent).toBe("Document createdPlanOpen →");
    fireEvent.click(card);
    expect(screen.getByTestId("where").textContent).toBe("/editor/d1");
  });

  it.each([
    ["web_search", true, "Using web_search…"],
    ["web_search", false, "Used web_search"],
    ["ask_user", true, "Asking you…"],
    ["ask_user", false, "Asked you a question — reply in chat"],
    ["", false, "Used tool"],
  ])("a %s tool message (running: %s) reads %s", async (tool_name, running, line) => {
    await withTurn([
      { event_type: "tool_start", tool_name, tool_call_id: "c1" },
      ...(running ? [] : [{ event_type: "tool_end", tool_call_id: "c1", content: "x" }]),
    ]);
    expect(document.querySelector(".side-chat__tool")!.textContent).toBe(line);
  });

  it("typing dots until the answer starts; model text through Markdown, thinking hidden", async () => {
    await withTurn([{ event_type: "thinking", content: "Compacting earlier conversation…" }]);
    expect(document.querySelector(".side-chat__typing")).not.toBeNull();
    expect(screen.queryByText("Compacting earlier conversation…")).toBeNull();
    act(() => testBridge().emit("chat-event", { tab_id: sends()[0].tabId, event_type: "delta", content: "**Bold** [x](javascript:alert(1))" }));
    await waitFor(() => expect(document.querySelector(".side-chat__bubble--assistant strong")?.textContent).toBe("Bold"));
    expect(document.querySelector(".side-chat a")).toBeNull();
    expect(document.querySelector(".side-chat__typing")).toBeNull();
  });

  it("a reader who scrolled up keeps their place while the answer streams; its end brings the list down", async () => {
    await withTurn([{ event_type: "delta", content: "Start" }]);
    const list = document.querySelector<HTMLElement>(".side-chat__messages")!;
    let height = 2000;
    Object.defineProperty(list, "scrollHeight", { configurable: true, get: () => height });
    Object.defineProperty(list, "clientHeight", { configurable: true, get: () => 500 });
    const emit = (event_type: string, fields: Record<string, unknown>) =>
      act(() => testBridge().emit("chat-event", { tab_id: sends()[0].tabId, event_type, ...fields }));
    const grow = async (text: string) => {
      height += 100;
      emit("delta", { content: text });
      await act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));
    };
    list.scrollTop = 100;
    fireEvent.scroll(list);
    await grow(" more");
    expect(list.scrollTop).toBe(100);
    list.scrollTop = 1510; // 90 px from the end: following again
    fireEvent.scroll(list);
    await grow(" again");
    expect(list.scrollTop).toBe(height);
    list.scrollTop = 100;
    fireEvent.scroll(list);
    emit("done", { conversation_id: "c" });
    await waitFor(() => expect(list.scrollTop).toBe(height));
  });
});
