import { describe, expect, it } from "vitest";

import { applyChatEvent, type ChatEvent } from "./applyChatEvent";
import type { ChatMessage, ChatTab } from "./types";

function tab(messages: ChatMessage[], extra: Partial<ChatTab> = {}): ChatTab {
  return {
    id: "t1",
    name: "Chat 1",
    messages,
    conversationId: null,
    isRunning: true,
    deepThink: false,
    pendingMessage: null,
    lastTiming: null,
    ...extra,
  };
}

const user: ChatMessage = { id: "u", role: "user", content: "q", timestamp: 1 };
const streaming: ChatMessage = { id: "a", role: "assistant", content: "Hel", isStreaming: true, timestamp: 2 };
const answered: ChatMessage = { ...streaming, isStreaming: false };
const running = (callId: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id: `m-${callId}`,
  role: "tool",
  content: "",
  toolName: "web_search",
  toolCallId: callId,
  isStreaming: true,
  timestamp: 3,
  ...extra,
});
const note = { kind: "note", title: "Plan", id: "n1", href: "/notes/n1" } as const;
const timing = { elapsed_ms: 1200, ttft_ms: 300 };
const stamp = { id: "new", at: 9 };

// Each case: the tab before, the event, and the tab after ("same": the very
// tab object, so the store does not redraw).
const CASES: [string, ChatTab, ChatEvent, ChatTab | "same"][] = [
  [
    "delta: a continuing text replaces the streaming answer's, which keeps its id and time",
    tab([user, streaming]),
    { type: "delta", content: "Hello", continues: true, ...stamp },
    tab([user, { ...streaming, content: "Hello" }]),
  ],
  [
    "delta: a text that does not continue opens a new answer, even after a streaming one",
    tab([user, streaming]),
    { type: "delta", content: "Again", continues: false, ...stamp },
    tab([user, streaming, { id: "new", role: "assistant", content: "Again", isStreaming: true, timestamp: 9 }]),
  ],
  [
    "delta: a continuing text after a finished answer opens a new one",
    tab([user, answered]),
    { type: "delta", content: "Hello", continues: true, ...stamp },
    tab([user, answered, { id: "new", role: "assistant", content: "Hello", isStreaming: true, timestamp: 9 }]),
  ],
  [
    "delta: a streaming tool at the end is not an answer to continue",
    tab([user, running("c1")]),
    { type: "delta", content: "Hello", continues: true, ...stamp },
    tab([user, running("c1"), { id: "new", role: "assistant", content: "Hello", isStreaming: true, timestamp: 9 }]),
  ],
  [
    "stream_rollback: the streaming answer keeps the cut text",
    tab([user, streaming]),
    { type: "stream_rollback", content: "He" },
    tab([user, { ...streaming, content: "He" }]),
  ],
  [
    "stream_rollback: no streaming answer at the end changes nothing",
    tab([user, answered]),
    { type: "stream_rollback", content: "" },
    "same",
  ],
  [
    "thinking: a thinking notice is added",
    tab([user]),
    { type: "thinking", content: "Looking it up", ...stamp },
    tab([user, { id: "new", role: "thinking", content: "Looking it up", timestamp: 9 }]),
  ],
  [
    "tool_start: an empty streaming tool message is added",
    tab([user, streaming]),
    { type: "tool_start", toolName: "create_note", toolCallId: "c7", ...stamp },
    tab([
      user,
      streaming,
      { id: "new", role: "tool", content: "", toolName: "create_note", toolCallId: "c7", isStreaming: true, timestamp: 9 },
    ]),
  ],
  [
    "tool_end: the call's message ends with the result and the artifact",
    tab([user, running("c1"), streaming]),
    { type: "tool_end", toolCallId: "c1", content: "Created note 'Plan'", artifact: note },
    tab([user, { ...running("c1"), content: "Created note 'Plan'", isStreaming: false, artifact: note }, streaming]),
  ],
  [
    "tool_end: an empty result keeps the text so far; an earlier artifact goes",
    tab([running("c1", { content: "partial", artifact: note })]),
    { type: "tool_end", toolCallId: "c1", content: "" },
    tab([{ ...running("c1"), content: "partial", isStreaming: false }]),
  ],
  [
    "tool_end: of two messages of one call, the later ends",
    tab([running("c1"), running("c1", { id: "later" })]),
    { type: "tool_end", toolCallId: "c1", content: "done" },
    tab([running("c1"), { ...running("c1", { id: "later" }), content: "done", isStreaming: false }]),
  ],
  [
    "tool_end: no tool message of that call changes nothing",
    tab([user, running("c1"), { ...answered, toolCallId: "c2" }]),
    { type: "tool_end", toolCallId: "c2", content: "done" },
    "same",
  ],
  [
    "tool_blocked: a finished tool message gives the reason",
    tab([user]),
    { type: "tool_blocked", toolName: "web_fetch", reason: "Web access is off.", callId: "k", ...stamp },
    tab([
      user,
      {
        id: "new",
        role: "tool",
        content: "Web access is off.",
        toolName: "web_fetch (blocked)",
        toolCallId: "blocked-k",
        isStreaming: false,
        timestamp: 9,
      },
    ]),
  ],
  [
    "tool_blocked: without a reason or a name",
    tab([user]),
    { type: "tool_blocked", toolName: "", reason: "", callId: "k", ...stamp },
    tab([
      user,
      {
        id: "new",
        role: "tool",
        content: "Tool call blocked.",
        toolName: "tool (blocked)",
        toolCallId: "blocked-k",
        isStreaming: false,
        timestamp: 9,
      },
    ]),
  ],
  [
    "done: the turn ends, every streaming message stops, the timing and conversation are kept, the queued message goes",
    tab([user, running("c1"), streaming], { pendingMessage: { text: "next" } }),
    { type: "done", timing, conversationId: "conv-1" },
    tab([user, { ...running("c1"), isStreaming: false }, answered], { isRunning: false, lastTiming: timing, conversationId: "conv-1" }),
  ],
  [
    "done: without a timing or a conversation id the earlier ones stay",
    tab([user, answered], { conversationId: "conv-0", lastTiming: timing }),
    { type: "done", timing: null, conversationId: "" },
    tab([user, answered], { conversationId: "conv-0", lastTiming: timing, isRunning: false }),
  ],
];

describe("applyChatEvent", () => {
  it.each(CASES)("%s", (_name, before, event, after) => {
    const copy = structuredClone(before);
    const next = applyChatEvent(before, event);
    if (after === "same") expect(next).toBe(before);
    else expect(next).toEqual(after);
    // The tab it was given is left as it was.
    expect(before).toEqual(copy);
  });

  it("messages the event does not change keep their identity", () => {
    const before = tab([user, answered, running("c1"), streaming]);
    const done = applyChatEvent(before, { type: "done", timing: null, conversationId: "" });
    expect(done.messages[0]).toBe(user);
    expect(done.messages[1]).toBe(answered);
    const delta = applyChatEvent(before, { type: "delta", content: "Hello", continues: true, ...stamp });
    expect(delta.messages.slice(0, 3).every((m, i) => m === before.messages[i])).toBe(true);
    const idle = tab([user, answered]);
    expect(applyChatEvent(idle, { type: "done", timing: null, conversationId: "" }).messages).toBe(idle.messages);
  });
});
