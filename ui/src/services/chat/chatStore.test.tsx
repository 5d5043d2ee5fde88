// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { StrictMode, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createFakeBridge, testBridge } from "../../test/fakeBridge";
import { serveConversation } from "../../test/storedConversation";
import { ChatProvider, useChat, useChatActions, type ChatValue } from "./ChatProvider";
import { EARLIER_PAGE_MESSAGES, OPEN_WINDOW_MESSAGES, STALLED_TEXT, type ChatDeps } from "./chatStore";
import { firstCodePoints, normalizeStreamText, StreamText } from "./streamText";
import { chooseTab } from "./tabChoice";
import { mapStoredMessages } from "./storedMessages";
import type { ChatTab } from "./types";

interface Deferred {
  args: Record<string, unknown>;
  resolve: (v: unknown) => void;
  reject: (e: unknown) => void;
}

// chat_send answers only when the test says so; every call is kept.
function backend() {
  const sends: Deferred[] = [];
  const bridge = testBridge();
  bridge.on("chat_send", (args) => new Promise((resolve, reject) => sends.push({ args, resolve, reject })));
  bridge.on("cancel_chat", () => null);
  return sends;
}

const nextFrame = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));
const settle = () => act(async () => {});

function mount(wrap: (c: ReactNode) => ReactNode = (c) => <ChatProvider>{c}</ChatProvider>) {
  return renderHook(() => useChat(), { wrapper: ({ children }) => wrap(children) });
}

function emit(tabId: string, event_type: string, fields: Record<string, unknown> = {}) {
  act(() => testBridge().emit("chat-event", { tab_id: tabId, event_type, ...fields }));
}

const activeTab = (c: ChatValue) => c.tabs.find((t) => t.id === c.activeTabId)!;
const shown = (t: ChatTab) => t.messages.map((m) => `${m.role}:${m.content}`);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
});

type ScriptStep =
  | ["delta", string]
  | ["frame"]
  | ["event", string, Record<string, unknown>]
  | ["cancel"]
  | ["shows", string[]];

// One turn of the active tab: the steps, then the messages it shows.
const SCRIPTS: [string, ScriptStep[], string[]][] = [
  [
    "two tool rounds give assistant, tool, assistant, tool, assistant",
    [
      ["delta", "Let me "],
      ["delta", "check."],
      ["event", "tool_start", { tool_name: "web_search", tool_call_id: "c1" }],
      ["event", "tool_end", { tool_call_id: "c1", content: "first result" }],
      ["delta", "Now "],
      ["frame"],
      ["delta", "more."],
      ["event", "tool_start", { tool_name: "create_note", tool_call_id: "c2" }],
      ["event", "tool_end", { tool_call_id: "c2", content: "second result" }],
      ["delta", "Done."],
      ["event", "done", { conversation_id: "conv-1" }],
    ],
    ["user:q", "assistant:Let me check.", "tool:first result", "assistant:Now more.", "tool:second result", "assistant:Done."],
  ],
  ...([0, -4, "lots", null, undefined] as unknown[]).map(
    (keep): [string, ScriptStep[], string[]] => [
      `a roll-back to ${JSON.stringify(keep)} empties the message and the next deltas refill it`,
      [
        ["delta", "A wrong start"],
        ["frame"],
        ["event", "stream_rollback", { keep_chars: keep }],
        ["delta", "Right"],
        ["delta", " answer"],
        ["event", "done", {}],
      ],
      ["user:q", "assistant:Right answer"],
    ],
  ),
  [
    "a roll-back counts code points, so the emoji stays whole",
    [["delta", "a😀b"], ["event", "stream_rollback", { keep_chars: 2 }], ["delta", "c"], ["event", "done", {}]],
    ["user:q", "assistant:a😀c"],
  ],
  [
    "the cut text is shown as cut; the next delta normalises again",
    [
      ["delta", "ab  cd"],
      ["frame"],
      ["event", "stream_rollback", { keep_chars: 4 }],
      ["shows", ["user:q", "assistant:ab  "]],
      ["delta", "x"],
      ["event", "thinking", { content: "Compacting earlier conversation…" }],
      ["event", "done", {}],
    ],
    ["user:q", "assistant:ab x", "thinking:Compacting earlier conversation…"],
  ],
  [
    "a blocked call starts the next round afresh: no repeated text, a roll-back counts from there",
    [
      ["delta", "Before the call."],
      ["event", "tool_blocked", { tool_name: "web_fetch", reason: "Tool disabled" }],
      ["delta", "After round"],
      ["event", "stream_rollback", { keep_chars: 5 }],
      ["event", "done", {}],
    ],
    ["user:q", "assistant:Before the call.", "tool:Tool disabled", "assistant:After"],
  ],
  [
    "a blocked call without a reason or a name",
    [["event", "tool_blocked", {}]],
    ["user:q", "tool:Tool call blocked."],
  ],
  [
    "after a cancel late deltas are dropped, tool_end and done still apply",
    [
      ["delta", "Part one"],
      ["event", "tool_start", { tool_name: "web_search", tool_call_id: "c1" }],
      ["cancel"],
      ["delta", " late"],
      ["event", "tool_end", { tool_call_id: "c1", content: "results" }],
      ["delta", "late again"],
      ["event", "done", {}],
    ],
    ["user:q", "assistant:Part one", "tool:results"],
  ],
  [
    "a tool_end for an unknown call changes nothing; an empty one keeps the content",
    [
      ["event", "tool_start", { tool_name: "web_search", tool_call_id: "c1" }],
      ["event", "tool_end", { tool_call_id: "other", content: "not mine" }],
      ["event", "tool_end", { tool_call_id: "c1", content: "" }],
      ["event", "done", {}],
    ],
    ["user:q", "tool:"],
  ],
  [
    "line breaks between lower-case letters join, others stay; runs of blanks shrink; leading blank lines go",
    [["delta", "\n\n  foo\nbar and\tthe  end\nWith\n2\nlines"], ["event", "done", {}]],
    ["user:q", "assistant:foobar and the end\nWith\n2\nlines"],
  ],
  [
    "unknown event types are ignored",
    [["delta", "Hi"], ["event", "mystery", { content: "x" }], ["event", "done", {}]],
    ["user:q", "assistant:Hi"],
  ],
];

describe("chat events", () => {
  it.each(SCRIPTS)("%s", async (_name, steps, expected) => {
    backend();
    const { result } = mount();
    await act(() => {
      void result.current.sendMessage("q");
    });
    await settle();
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    for (const step of steps) {
      if (step[0] === "delta") emit(tabId, "delta", { content: step[1] });
      else if (step[0] === "frame") await nextFrame();
      else if (step[0] === "cancel") act(() => result.current.cancelTab());
      else if (step[0] === "shows") expect(shown(activeTab(result.current))).toEqual(step[1]);
      else emit(tabId, step[1], step[2]);
    }
    await nextFrame();
    expect(shown(activeTab(result.current))).toEqual(expected);
    if (steps.some((s) => s[1] === "done")) {
      expect(activeTab(result.current).isRunning).toBe(false);
      expect(activeTab(result.current).messages.some((m) => m.isStreaming)).toBe(false);
    }
  });

  it("tool messages carry their name, call id and artifact; a blocked one its own", async () => {
    backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("make a doc"));
    await settle();
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    emit(tabId, "tool_start", { tool_name: "create_document", tool_call_id: "c1" });
    expect(activeTab(result.current).messages[1]).toMatchObject({ role: "tool", toolName: "create_document", toolCallId: "c1", isStreaming: true });
    const artifact = { kind: "document", title: "Plan", id: "d1", href: "/editor/d1" };
    emit(tabId, "tool_end", { tool_call_id: "c1", content: "Created", artifact });
    emit(tabId, "tool_start", { tool_name: "create_note", tool_call_id: "c2" });
    emit(tabId, "tool_end", { tool_call_id: "c2", content: "ok", artifact: { kind: "virus", title: 1 } });
    emit(tabId, "tool_blocked", { tool_name: "run", reason: "No" });
    const [, doc, note, blocked] = activeTab(result.current).messages;
    expect(doc).toMatchObject({ artifact, isStreaming: false, content: "Created" });
    expect(note.artifact).toBeUndefined();
    expect(blocked.toolName).toBe("run (blocked)");
    expect(blocked.toolCallId).toMatch(/^blocked-[0-9a-z]{9,}$/);
  });

  it("done binds the conversation and keeps the timing; a bare done keeps the old id", async () => {
    backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("one"));
    await settle();
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    const timing = { elapsed_ms: 900, ttft_ms: 100, decode_tok_per_s: 12 };
    emit(tabId, "done", { conversation_id: "conv-9", timing });
    expect(activeTab(result.current)).toMatchObject({ conversationId: "conv-9", lastTiming: timing, isRunning: false });
    await act(() => void result.current.sendMessage("two"));
    expect(activeTab(result.current).lastTiming).toBeNull();
    emit(tabId, "done", {});
    expect(activeTab(result.current).conversationId).toBe("conv-9");
    expect(testBridge().callsOf("chat_send")[1].conversationId).toBe("conv-9");
  });

  it("an event for a closed tab changes no tab", async () => {
    backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("q"));
    await settle();
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    act(() => result.current.addTab());
    act(() => result.current.closeTab(tabId));
    const before = result.current.tabs;
    emit(tabId, "delta", { content: "orphan" });
    await nextFrame();
    emit(tabId, "done", { conversation_id: "c" });
    expect(result.current.tabs).toBe(before);
  });

  it("streaming replaces only the last message; earlier messages keep their identity", async () => {
    backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("q"));
    await settle();
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    emit(tabId, "delta", { content: "Hel" });
    await nextFrame();
    const [user, first] = activeTab(result.current).messages;
    emit(tabId, "delta", { content: "lo" });
    await nextFrame();
    const [user2, second] = activeTab(result.current).messages;
    expect(user2).toBe(user);
    expect(second.id).toBe(first.id);
    expect(second.content).toBe("Hello");
  });
});

describe("sending", () => {
  it("sends exactly the tab's arguments, and nothing for blank text", async () => {
    backend();
    const { result } = mount();
    await act(() => result.current.sendMessage("   "));
    expect(testBridge().callsOf("chat_send")).toEqual([]);
    expect(activeTab(result.current).messages).toEqual([]);
    await act(() => void result.current.sendMessage("  Hello  ", undefined, undefined, { context: "page text", label: "Draft" }));
    await settle();
    const tab = activeTab(result.current);
    expect(testBridge().callsOf("chat_send")).toEqual([
      { message: "Hello", conversationId: null, deepThink: false, imageBase64: null, tabId: tab.id, scopeId: null, inlineContext: "page text" },
    ]);
    expect(tab.messages[0]).toMatchObject({ role: "user", content: "Hello", context: "page text", contextLabel: "Draft" });
    expect(tab.isRunning).toBe(true);
  });

  it("a running tab queues only the second text and sends it 50 ms after done, in the same conversation", async () => {
    const sends = backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("first"));
    await settle();
    const tabId = sends[0].args.tabId as string;
    await act(() => result.current.sendMessage("lost", undefined, undefined));
    await act(() => result.current.sendMessage("queued"));
    expect(result.current.pendingMessage).toBe("queued");
    expect(shown(activeTab(result.current))).toEqual(["user:first"]);
    vi.useFakeTimers();
    emit(tabId, "done", { conversation_id: "conv-1" });
    expect(result.current.pendingMessage).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(49));
    expect(sends).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(sends).toHaveLength(2);
    expect(sends[1].args).toMatchObject({ message: "queued", conversationId: "conv-1", tabId });
    expect(shown(activeTab(result.current))).toEqual(["user:first", "user:queued"]);
  });

  it("a queued message goes back to the tab that queued it, not to an earlier tab that became idle", async () => {
    vi.useFakeTimers();
    const sends = backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("in the first tab"));
    act(() => result.current.addTab());
    await act(() => void result.current.sendMessage("in the second tab"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    const [first, second] = sends.map((s) => s.args.tabId as string);
    await act(() => result.current.sendMessage("queued on the second"));
    expect(result.current.tabs.map((t) => t.pendingMessage?.text ?? null)).toEqual([null, "queued on the second"]);
    emit(first, "done", { conversation_id: "conv-1" });
    emit(second, "done", { conversation_id: "conv-2" });
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(sends[2].args).toMatchObject({ message: "queued on the second", tabId: second, conversationId: "conv-2" });
    expect(result.current.activeTabId).toBe(second);
  });

  it("a failed send shows Error: and the text, stops streaming and keeps the queue until the next done", async () => {
    const sends = backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("first"));
    await settle();
    const tabId = sends[0].args.tabId as string;
    emit(tabId, "delta", { content: "Partial" });
    await act(() => result.current.sendMessage("later"));
    await act(async () => sends[0].reject("Inference stream error (500): boom"));
    const tab = activeTab(result.current);
    expect(shown(tab)).toEqual(["user:first", "assistant:Partial", "assistant:Error: Inference stream error (500): boom"]);
    expect(tab.isRunning).toBe(false);
    expect(tab.messages.some((m) => m.isStreaming)).toBe(false);
    expect(result.current.pendingMessage).toBe("later");
    vi.useFakeTimers();
    emit(tabId, "done", {});
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(sends[1].args.message).toBe("later");
  });

  it("an error object's message is shown, not its text form", async () => {
    const sends = backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("q"));
    await settle();
    await act(async () => sends[0].reject(new Error("stream read error: reset")));
    expect(activeTab(result.current).messages[1].content).toBe("Error: stream read error: reset");
  });

  it("after 600 s without an answer the tab shows the stall text; later events still apply", async () => {
    vi.useFakeTimers();
    const sends = backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("q"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    const tabId = sends[0].args.tabId as string;
    emit(tabId, "delta", { content: "slow" });
    await act(() => vi.advanceTimersByTimeAsync(599_000));
    expect(activeTab(result.current).isRunning).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(shown(activeTab(result.current))).toEqual(["user:q", "assistant:slow", `assistant:Error: ${STALLED_TEXT}`]);
    expect(activeTab(result.current).isRunning).toBe(false);
    expect(testBridge().callsOf("cancel_chat")).toEqual([]);
    // The answer that comes after the timer is not used; events are.
    await act(async () => sends[0].resolve({ conversation_id: "late" }));
    expect(activeTab(result.current).conversationId).toBeNull();
    emit(tabId, "done", { conversation_id: "conv-late" });
    expect(activeTab(result.current).conversationId).toBe("conv-late");
  });

  it("the answer binds the conversation; one without an id leaves an idle tab alone", async () => {
    const sends = backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("hi"));
    await settle();
    await act(async () => sends[0].resolve({ content: "Hello!", conversation_id: null }));
    expect(activeTab(result.current)).toMatchObject({ isRunning: false, conversationId: null });
    expect(shown(activeTab(result.current))).toEqual(["user:hi"]);
    await act(() => void result.current.sendMessage("tell me"));
    await settle();
    await act(async () => sends[1].resolve({ conversation_id: "conv-2" }));
    expect(activeTab(result.current)).toMatchObject({ isRunning: false, conversationId: "conv-2" });
  });

  it("the answer of a stopped turn does not end the turn sent after it", async () => {
    const sends = backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("first"));
    await settle();
    act(() => result.current.cancelTab());
    await act(() => void result.current.sendMessage("second"));
    await settle();
    await act(async () => sends[0].resolve({ conversation_id: "conv-1" }));
    expect(activeTab(result.current).isRunning).toBe(true);
    await act(async () => sends[1].resolve({ conversation_id: "conv-1" }));
    expect(activeTab(result.current).isRunning).toBe(false);
  });

  it("cancel sends cancel_chat for the tab, stops it and keeps the queued message for done", async () => {
    vi.useFakeTimers();
    const sends = backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("first"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    const tabId = sends[0].args.tabId as string;
    await act(() => result.current.sendMessage("next"));
    act(() => result.current.cancelTab());
    expect(testBridge().callsOf("cancel_chat")).toEqual([{ tabId }]);
    expect(activeTab(result.current).isRunning).toBe(false);
    expect(result.current.pendingMessage).toBe("next");
    emit(tabId, "done", {});
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(sends[1].args.message).toBe("next");
  });

  it("two tabs stream at once, each into its own messages", async () => {
    backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("first tab"));
    act(() => result.current.addTab());
    await act(() => void result.current.sendMessage("second tab"));
    await settle();
    const [a, b] = testBridge().callsOf("chat_send").map((c) => c.tabId as string);
    expect(a).not.toBe(b);
    for (const piece of ["one ", "two ", "three"]) {
      emit(a, "delta", { content: `A${piece}` });
      emit(b, "delta", { content: `B${piece}` });
    }
    await nextFrame();
    emit(b, "done", { conversation_id: "conv-b" });
    emit(a, "delta", { content: " more" });
    await nextFrame();
    const [ta, tb] = result.current.tabs;
    expect(shown(ta)).toEqual(["user:first tab", "assistant:Aone Atwo Athree more"]);
    expect(shown(tb)).toEqual(["user:second tab", "assistant:Bone Btwo Bthree"]);
    expect([ta.isRunning, tb.isRunning]).toEqual([true, false]);
    expect(result.current.activeTabId).toBe(b);
  });

  it("clear empties the tab; the running turn's later events land there and done binds it again", async () => {
    backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("q"));
    await settle();
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    emit(tabId, "done", { conversation_id: "conv-1" });
    await act(() => void result.current.sendMessage("again"));
    act(() => result.current.clearTab());
    expect(activeTab(result.current)).toMatchObject({ messages: [], conversationId: null, isRunning: false });
    emit(tabId, "delta", { content: "still coming" });
    emit(tabId, "done", { conversation_id: "conv-1" });
    expect(shown(activeTab(result.current))).toEqual(["assistant:still coming"]);
    expect(activeTab(result.current).conversationId).toBe("conv-1");
  });
});

describe("tabs", () => {
  const tab = (id: string, extra: Partial<ChatTab> = {}): ChatTab => ({
    id,
    name: id,
    messages: [],
    conversationId: null,
    isRunning: false,
    deepThink: false,
    pendingMessage: null,
    lastTiming: null,
    ...extra,
  });
  const busy = { isRunning: true };
  it.each<[string, ChatTab[], string, string | undefined, ReturnType<typeof chooseTab>]>([
    ["a key picks its bound tab", [tab("a"), tab("b", { scopeId: "p1", docId: "p1" })], "a", "p1", { kind: "use", tabId: "b" }],
    ["a key matches docId too", [tab("a"), tab("b", { docId: "d1" })], "a", "d1", { kind: "use", tabId: "b" }],
    ["a bound running tab still takes its key", [tab("a", { scopeId: "p1", ...busy })], "a", "p1", { kind: "use", tabId: "a" }],
    ["a new key makes a bound tab", [tab("a")], "a", "p2", { kind: "new", scopeId: "p2" }],
    ["plain: the first idle plain tab", [tab("a", busy), tab("b", { scopeId: "p" }), tab("c")], "a", undefined, { kind: "use", tabId: "c" }],
    ["plain: the active tab while it is plain and idle", [tab("a"), tab("b")], "b", undefined, { kind: "use", tabId: "b" }],
    ["plain: every plain tab busy queues on the active one", [tab("a", busy), tab("b", busy)], "b", undefined, { kind: "use", tabId: "b" }],
    ["plain: active bound tab and no idle plain tab make a new one", [tab("a", busy), tab("b", { scopeId: "p" })], "b", undefined, { kind: "new" }],
    ["an empty key counts as none", [tab("a", { scopeId: "p" }), tab("b")], "a", "", { kind: "use", tabId: "b" }],
    ["no tab at all", [], "x", undefined, { kind: "none" }],
  ])("%s", (_n, tabs, active, key, expected) => {
    expect(chooseTab(tabs, active, key)).toEqual(expected);
  });

  it("a message with a new scope key opens a tab named Chat bound to it", async () => {
    backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("about the project", undefined, "proj-1"));
    await settle();
    expect(result.current.tabs.map((t) => [t.name, t.scopeId, t.docId])).toEqual([
      ["Chat 1", undefined, undefined],
      ["Chat", "proj-1", "proj-1"],
    ]);
    expect(result.current.activeTabId).toBe(result.current.tabs[1].id);
    expect(testBridge().callsOf("chat_send")[0].scopeId).toBe("proj-1");
  });

  it("add, close and the names they give", () => {
    backend();
    const { result } = mount();
    act(() => result.current.addTab());
    act(() => result.current.addTab());
    expect(result.current.tabs.map((t) => t.name)).toEqual(["Chat 1", "Chat 2", "Chat 3"]);
    const [one, two, three] = result.current.tabs.map((t) => t.id);
    act(() => result.current.setActiveTabId(two));
    act(() => result.current.closeTab(two));
    expect(result.current.activeTabId).toBe(three);
    act(() => result.current.addTab());
    expect(result.current.tabs.map((t) => t.name)).toEqual(["Chat 1", "Chat 3", "Chat 3"]);
    for (const t of result.current.tabs.slice()) act(() => result.current.closeTab(t.id));
    expect(result.current.tabs.map((t) => t.name)).toEqual(["Chat 1"]);
    expect(result.current.tabs[0].id).not.toBe(one);
    expect(result.current.activeTabId).toBe(result.current.tabs[0].id);
  });

  it("focus brings the bound tab forward and never makes one", async () => {
    backend();
    const { result } = mount();
    await act(() => void result.current.sendMessage("x", undefined, "doc-1"));
    act(() => result.current.setActiveTabId(result.current.tabs[0].id));
    act(() => result.current.focusScopeChat("nothing"));
    expect(result.current.tabs).toHaveLength(2);
    expect(result.current.activeTabId).toBe(result.current.tabs[0].id);
    act(() => result.current.focusDocumentChat("doc-1", "Draft"));
    expect(result.current.activeTabId).toBe(result.current.tabs[1].id);
  });

  it("queueMessage and clearPendingMessage act on the active tab", () => {
    backend();
    const { result } = mount();
    act(() => result.current.queueMessage("   "));
    expect(result.current.pendingMessage).toBeNull();
    act(() => result.current.queueMessage("  later "));
    expect(activeTab(result.current).pendingMessage).toEqual({ text: "later" });
    act(() => result.current.clearPendingMessage());
    expect(result.current.pendingMessage).toBeNull();
  });
});

describe("stored conversations", () => {
  it("maps stored rows in order, skipping the rest", () => {
    let n = 0;
    const rows = [
      { id: "m1", role: "user", content: "Hi", created_at: "2024-05-01T10:00:00Z" },
      { id: "m2", role: "user", content: "", image_url: "/img/1.png", created_at: "bad" },
      { id: "m3", role: "assistant", content: "", tool_calls_json: "[{}]", tool_call_id: "call-1" },
      { id: "m4", role: "tool", content: "result", tool_call_id: "call-1" },
      { id: "m5", role: "tool", content: "bare" },
      { id: "m6", role: "assistant", content: "Answer" },
      { id: "m7", role: "system", content: "hidden" },
      { id: "m8", role: "assistant", content: "" },
      { id: "m9", role: "user", content: "" },
    ];
    const out = mapStoredMessages(rows, 42, () => `new-${++n}`);
    expect(out).toEqual([
      { id: "m1", role: "user", content: "Hi", timestamp: Date.parse("2024-05-01T10:00:00Z") },
      { id: "m2", role: "user", content: "(image)", timestamp: 42 },
      { id: "m3", role: "tool", content: "", toolName: "tool", toolCallId: "call-1", timestamp: 42 },
      { id: "m4", role: "tool", content: "result", toolName: "call-1", toolCallId: "call-1", timestamp: 42 },
      { id: "m5", role: "tool", content: "bare", toolName: "tool", timestamp: 42 },
      { id: "m6", role: "assistant", content: "Answer", timestamp: 42 },
    ]);
    expect(mapStoredMessages({ not: "a list" }, 0, () => "x")).toEqual([]);
  });

  it("opening shows the stored messages in a new tab, and an open one only switches", async () => {
    backend();
    serveConversation(testBridge(), [
      { id: "s1", role: "user", content: "Old question" },
      { id: "s2", role: "assistant", content: "Old answer" },
    ]);
    const { result } = mount();
    await act(() => result.current.openConversation("conv-7", "  Trip plans "));
    expect(result.current.tabs.map((t) => t.name)).toEqual(["Chat 1", "Trip plans"]);
    expect(shown(activeTab(result.current))).toEqual(["user:Old question", "assistant:Old answer"]);
    expect(activeTab(result.current)).not.toHaveProperty("earlier");
    await act(() => void result.current.sendMessage("And then?"));
    await settle();
    expect(testBridge().callsOf("chat_send")[0].conversationId).toBe("conv-7");
    act(() => result.current.setActiveTabId(result.current.tabs[0].id));
    await act(() => result.current.openConversation("conv-7"));
    expect(result.current.tabs).toHaveLength(2);
    expect(result.current.activeTabId).toBe(result.current.tabs[1].id);
    expect(testBridge().callsOf("get_conversation_window")).toEqual([{ conversationId: "conv-7", limit: OPEN_WINDOW_MESSAGES }]);
  });

  it("a failed load logs and leaves the new tab empty, named after the tab count", async () => {
    testBridge().on("get_conversation_window", () => Promise.reject("no such conversation"));
    const { result } = mount();
    await act(() => result.current.openConversation("gone", null));
    expect(activeTab(result.current)).toMatchObject({ name: "Chat 2", messages: [], conversationId: "gone" });
    expect(console.error).toHaveBeenCalledWith("Failed to load conversation messages:", "no such conversation");
  });
});

describe("a long stored conversation", () => {
  const COUNT = OPEN_WINDOW_MESSAGES + EARLIER_PAGE_MESSAGES + 50;
  const rows = Array.from({ length: COUNT }, (_, i) => ({ id: `r${i}`, role: i % 2 ? "assistant" : "user", content: `text ${i}` }));
  const ids = (t: ChatTab) => t.messages.map((m) => m.id);
  const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => `r${from + i}`);

  async function openLong() {
    backend();
    serveConversation(testBridge(), rows);
    const hook = mount();
    await act(() => hook.result.current.openConversation("long", "Long"));
    return hook;
  }

  it("opens with its newest messages and pages back to its start, page by page, in stored order", async () => {
    const { result } = await openLong();
    const tab = () => activeTab(result.current);
    expect(ids(tab())).toEqual(range(COUNT - OPEN_WINDOW_MESSAGES, COUNT));
    expect(tab().earlier).toBe(COUNT - OPEN_WINDOW_MESSAGES);
    await act(() => result.current.loadEarlier(tab().id));
    expect(ids(tab())).toEqual(range(50, COUNT));
    expect(tab().earlier).toBe(50);
    await act(() => result.current.loadEarlier(tab().id));
    expect(ids(tab())).toEqual(range(0, COUNT));
    expect(tab()).not.toHaveProperty("earlier");
    await act(() => result.current.loadEarlier(tab().id));
    expect(testBridge().callsOf("get_conversation_window").map((a) => [a.beforeOrdinal, a.limit])).toEqual([
      [undefined, OPEN_WINDOW_MESSAGES],
      [COUNT - OPEN_WINDOW_MESSAGES, EARLIER_PAGE_MESSAGES],
      [50, EARLIER_PAGE_MESSAGES],
    ]);
  });

  it("asks once while a page is on its way; all at once loads every older message after it", async () => {
    const { result } = await openLong();
    const tab = () => activeTab(result.current);
    await act(() => Promise.all([result.current.loadEarlier(tab().id), result.current.loadEarlier(tab().id), result.current.loadEarlier(tab().id, true)]));
    expect(ids(tab())).toEqual(range(0, COUNT));
    expect(testBridge().callsOf("get_conversation_window").map((a) => [a.beforeOrdinal, a.limit])).toEqual([
      [undefined, OPEN_WINDOW_MESSAGES],
      [COUNT - OPEN_WINDOW_MESSAGES, EARLIER_PAGE_MESSAGES],
      [50, undefined],
    ]);
  });

  // Holds every window answer until the test lets it go.
  function gateWindows() {
    const bridge = testBridge();
    const served = createFakeBridge();
    serveConversation(served, rows);
    const waiting: (() => void)[] = [];
    bridge.on("get_conversation_window", (args) =>
      new Promise((resolve) => waiting.push(() => resolve(served.invoke("get_conversation_window", args)))));
    return () => act(async () => waiting.splice(0).forEach((go) => go()));
  }

  it("a message sent while older ones load stays after them", async () => {
    const { result } = await openLong();
    const tab = () => activeTab(result.current);
    const release = gateWindows();
    const loading = result.current.loadEarlier(tab().id, true);
    await act(() => void result.current.sendMessage("New question"));
    await release();
    await act(() => loading);
    expect(ids(tab()).slice(0, COUNT)).toEqual(range(0, COUNT));
    expect(shown(tab()).slice(COUNT)).toEqual(["user:New question"]);
  });

  it("older messages that arrive after the tab was cleared are dropped", async () => {
    const { result } = await openLong();
    const tab = () => activeTab(result.current);
    const release = gateWindows();
    const loading = result.current.loadEarlier(tab().id);
    act(() => result.current.clearTab());
    await release();
    await act(() => loading);
    expect(tab().messages).toEqual([]);
    expect(tab()).not.toHaveProperty("earlier");
  });

  it("after a failed page, scrolling asks no more; a search still asks for all", async () => {
    const { result } = await openLong();
    const tab = () => activeTab(result.current);
    testBridge().on("get_conversation_window", () => Promise.reject("store busy"));
    await act(() => result.current.loadEarlier(tab().id));
    expect(console.error).toHaveBeenCalledWith("Failed to load earlier messages:", "store busy");
    await act(() => result.current.loadEarlier(tab().id));
    expect(testBridge().callsOf("get_conversation_window")).toHaveLength(2);
    serveConversation(testBridge(), rows);
    await act(() => result.current.loadEarlier(tab().id, true));
    expect(ids(tab())).toEqual(range(0, COUNT));
  });

  it("outside the application window the whole list comes at once", async () => {
    const invoke = vi.fn(async (cmd: string) => (cmd === "get_conversation_messages" ? rows : null));
    const deps: ChatDeps = { inAppWindow: false, invoke, listen: vi.fn() };
    const { result } = mount((c) => <ChatProvider deps={deps}>{c}</ChatProvider>);
    await act(() => result.current.openConversation("long", "Long"));
    expect(ids(activeTab(result.current))).toEqual(range(0, COUNT));
    expect(activeTab(result.current)).not.toHaveProperty("earlier");
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(["get_conversation_messages"]);
  });
});

describe("the listener", () => {
  it("under StrictMode one listener remains and a delta lands once", async () => {
    backend();
    const { result } = mount((c) => (
      <StrictMode>
        <ChatProvider>{c}</ChatProvider>
      </StrictMode>
    ));
    await settle();
    expect(testBridge().listenerCount("chat-event")).toBe(1);
    await act(() => void result.current.sendMessage("q"));
    await settle();
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    emit(tabId, "delta", { content: "once" });
    await nextFrame();
    expect(shown(activeTab(result.current))).toEqual(["user:q", "assistant:once"]);
  });

  it("an unmount before listen resolves still removes the listener; sends wait for it", async () => {
    let resolveListen!: () => void;
    const stops: string[] = [];
    const handlers: ((p: unknown) => void)[] = [];
    const invoke = vi.fn(async (cmd: string) => (cmd === "chat_send" ? new Promise(() => {}) : null));
    const deps: ChatDeps = {
      inAppWindow: true,
      invoke,
      listen: (_event, handler) =>
        new Promise((resolve) => {
          resolveListen = () => {
            handlers.push(handler);
            resolve(() => stops.push("stopped"));
          };
        }),
    };
    const first = mount((c) => <ChatProvider deps={deps}>{c}</ChatProvider>);
    first.unmount();
    await act(async () => resolveListen());
    expect(stops).toEqual(["stopped"]);

    const second = mount((c) => <ChatProvider deps={deps}>{c}</ChatProvider>);
    await act(() => void second.result.current.sendMessage("q"));
    await settle();
    expect(invoke).not.toHaveBeenCalledWith("chat_send", expect.anything());
    await act(async () => resolveListen());
    expect(invoke).toHaveBeenCalledWith("chat_send", expect.objectContaining({ message: "q" }));
    second.unmount();
    // Events still in flight after the unmount are ignored.
    act(() => handlers[1]({ tab_id: "x", event_type: "done" }));
  });
});

describe("the provider", () => {
  it("a component that only acts is not drawn again while an answer streams", async () => {
    testBridge().on("chat_send", () => new Promise(() => {}));
    let drawn = 0;
    function OnlyActs() {
      useChatActions();
      drawn += 1;
      return null;
    }
    const { result } = mount((c) => (
      <ChatProvider>
        <OnlyActs />
        {c}
      </ChatProvider>
    ));
    await settle();
    const before = drawn;
    await act(() => void result.current.sendMessage("q"));
    await settle();
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    emit(tabId, "delta", { content: "one" });
    await nextFrame();
    emit(tabId, "delta", { content: " two" });
    await nextFrame();
    expect(shown(activeTab(result.current))).toEqual(["user:q", "assistant:one two"]);
    expect(drawn).toBe(before);
  });
});

describe("outside the application window", () => {
  function outside(answer: () => Promise<unknown>) {
    const invoke = vi.fn(async (cmd: string, _args: Record<string, unknown>) => (cmd === "chat_send" ? answer() : null));
    const listen = vi.fn();
    const deps: ChatDeps = { inAppWindow: false, invoke, listen };
    return { invoke, listen, ...mount((c) => <ChatProvider deps={deps}>{c}</ChatProvider>) };
  }

  it.each<[string, unknown, string, string | null]>([
    ["an object's content", { content: "Paris.", conversation_id: "c1" }, "Paris.", "c1"],
    ["a plain text", "Lyon.", "Lyon.", null],
    ["anything else as its text form", { other: 1 }, '{"other":1}', null],
  ])("the answer shows as a message: %s", async (_n, answer, text, conversation) => {
    const { result, invoke, listen } = outside(async () => answer);
    await act(() => result.current.sendMessage("q"));
    expect(listen).not.toHaveBeenCalled();
    expect(invoke.mock.calls[0][1]).not.toHaveProperty("tabId");
    expect(shown(activeTab(result.current))).toEqual(["user:q", `assistant:${text}`]);
    expect(activeTab(result.current)).toMatchObject({ isRunning: false, conversationId: conversation });
  });

  it("a cancel drops the outcome and sends no cancel_chat", async () => {
    let finish!: (v: unknown) => void;
    const { result, invoke } = outside(() => new Promise((r) => (finish = r)));
    await act(() => void result.current.sendMessage("q"));
    act(() => result.current.cancelTab());
    await act(async () => finish({ content: "too late" }));
    expect(shown(activeTab(result.current))).toEqual(["user:q"]);
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(["chat_send"]);
  });
});

describe("stream text", () => {
  it.each([
    ["foo\nbar", "foobar"],
    ["a\nb\nc", "ab\nc"],
    ["end.\nNext", "end.\nNext"],
    ["one\n2", "one\n2"],
    ["x\n-y", "x\n-y"],
    ["é\nb", "é\nb"],
    ["```\n  indented\tcode\n```", "```\n  indented\tcode\n```"],
    ["\n\n \t Start", "Start"],
    ["keep trailing \n", "keep trailing \n"],
  ])("%j shows as %j", (raw, out) => {
    expect(normalizeStreamText(raw)).toBe(out);
  });

  // Fenced code is shown as written: line breaks, indentation and blanks
  // from a fence to its closing fence, or to the end while it streams.
  it.each([
    ["javascript", "```javascript\nconsole.log(1)\n```", "```javascript\nconsole.log(1)\n```"],
    ["python", "Code:\n```python\ndef f(x):\n    if x:\n\treturn  x\n```\nafter  it", "Code:\n```python\ndef f(x):\n    if x:\n\treturn  x\n```\nafter it"],
    ["shell", "```bash\nfor f in *; do\n  echo \"$f\"\ndone\n```", "```bash\nfor f in *; do\n  echo \"$f\"\ndone\n```"],
    ["mermaid", "```mermaid\nflowchart TD\n  a --> b\n```", "```mermaid\nflowchart TD\n  a --> b\n```"],
    ["bare", "  \n```\nbare\n    kept\n```", "```\nbare\n    kept\n```"],
    ["text between two blocks", "```js\na()\n```\nthen\nmore  words\n```sh\nls  -l\n```", "```js\na()\n```\nthenmore words\n```sh\nls  -l\n```"],
    ["a block still streaming", "Look:\n```python\nx = 1\n    y  =  2\n  ", "Look:\n```python\nx = 1\n    y  =  2\n  "],
    ["a tool block beside a code block", "```python\nprint(1)\n```\n\n```tool\n{\"action\":  \"x\"}\n```", "```python\nprint(1)\n```\n\n```tool\n{\"action\":  \"x\"}\n```"],
  ])("%s code is kept", (_name, raw, out) => {
    expect(normalizeStreamText(raw)).toBe(out);
  });

  it("kept up delta by delta, the text equals the whole text normalised", () => {
    const pieces = ["a", "b", "Z", " ", "  ", "\t", "\n", "\n\n", "\r\n", "\u00a0", ".", "7", "😀", "é", "```", "`", "``"];
    let s = 11;
    for (let run = 0; run < 300; run++) {
      const stream = new StreamText();
      let raw = "";
      for (let d = 0; d < 25; d++) {
        let delta = "";
        for (let k = 0; k < 1 + (run % 4); k++) {
          s = (s * 1103515245 + 12345) & 0x7fffffff;
          delta += pieces[s % pieces.length];
        }
        raw += delta;
        expect(stream.append(delta)).toBe(normalizeStreamText(raw));
        if (d === 12) {
          raw = stream.cut(5);
          expect(raw).toBe(firstCodePoints(raw, 5));
        }
      }
    }
  });

  it.each([
    ["a😀b", 0, ""],
    ["a😀b", 1, "a"],
    ["a😀b", 2, "a😀"],
    ["a😀b", 3, "a😀b"],
    ["a😀b", 10, "a😀b"],
    ["\ud800x", 1, "\ud800"],
  ])("the first code points of %j up to %i", (text, keep, out) => {
    expect(firstCodePoints(text, keep)).toBe(out);
  });
});
