// What one chat event does to its tab, as a pure function: the store keeps
// the buffering of deltas, the streamed text, the timers and the sends, and
// hands over each event already read, with the ids and times it needs.
import type { Artifact, ChatMessage, ChatTab, TurnTiming } from "./types";

// A new message's id and time, chosen by the store.
interface Stamp {
  id: string;
  at: number;
}

export type ChatEvent =
  // `content`: the turn's visible text since it began or since its last tool
  // call; `continues`: that text already has its message, the streaming
  // assistant message at the end, if one is still there.
  | ({ type: "delta"; content: string; continues: boolean } & Stamp)
  // `content`: the text that the roll-back kept.
  | { type: "stream_rollback"; content: string }
  | ({ type: "thinking"; content: string } & Stamp)
  | ({ type: "tool_start"; toolName: string; toolCallId: string } & Stamp)
  | { type: "tool_end"; toolCallId: string; content: string; artifact?: Artifact }
  // `callId`: a fresh id that names the blocked call.
  | ({ type: "tool_blocked"; toolName: string; reason: string; callId: string } & Stamp)
  | { type: "done"; timing: TurnTiming | null; conversationId: string };

// Stops every streaming message of the tab; untouched messages keep their
// identity so that their views are not redrawn.
export function stopStreaming(messages: ChatMessage[]): ChatMessage[] {
  return messages.some((m) => m.isStreaming) ? messages.map((m) => (m.isStreaming ? { ...m, isStreaming: false } : m)) : messages;
}

function replaceLast(messages: ChatMessage[], message: ChatMessage): ChatMessage[] {
  const out = messages.slice();
  out[out.length - 1] = message;
  return out;
}

function lastStreamingAssistant(tab: ChatTab): ChatMessage | undefined {
  const last = tab.messages[tab.messages.length - 1];
  return last && last.role === "assistant" && last.isStreaming ? last : undefined;
}

const append = (tab: ChatTab, message: ChatMessage): ChatTab => ({ ...tab, messages: [...tab.messages, message] });

// The tab after the event; the same tab object when the event changes nothing.
export function applyChatEvent(tab: ChatTab, event: ChatEvent): ChatTab {
  switch (event.type) {
    case "delta": {
      const streaming = event.continues ? lastStreamingAssistant(tab) : undefined;
      if (streaming) return { ...tab, messages: replaceLast(tab.messages, { ...streaming, content: event.content }) };
      return append(tab, { id: event.id, role: "assistant", content: event.content, isStreaming: true, timestamp: event.at });
    }
    case "stream_rollback": {
      const streaming = lastStreamingAssistant(tab);
      return streaming ? { ...tab, messages: replaceLast(tab.messages, { ...streaming, content: event.content }) } : tab;
    }
    case "thinking":
      return append(tab, { id: event.id, role: "thinking", content: event.content, timestamp: event.at });
    case "tool_start":
      return append(tab, {
        id: event.id,
        role: "tool",
        content: "",
        toolName: event.toolName,
        toolCallId: event.toolCallId,
        isStreaming: true,
        timestamp: event.at,
      });
    case "tool_end": {
      let at = -1;
      for (let i = tab.messages.length - 1; i >= 0; i--)
        if (tab.messages[i].role === "tool" && tab.messages[i].toolCallId === event.toolCallId) {
          at = i;
          break;
        }
      if (at === -1) return tab;
      const { artifact: _old, ...rest } = tab.messages[at];
      const ended: ChatMessage = { ...rest, content: event.content || rest.content, isStreaming: false };
      if (event.artifact) ended.artifact = event.artifact;
      const messages = tab.messages.slice();
      messages[at] = ended;
      return { ...tab, messages };
    }
    case "tool_blocked":
      return append(tab, {
        id: event.id,
        role: "tool",
        content: event.reason || "Tool call blocked.",
        toolName: `${event.toolName || "tool"} (blocked)`,
        toolCallId: `blocked-${event.callId}`,
        isStreaming: false,
        timestamp: event.at,
      });
    case "done":
      return {
        ...tab,
        messages: stopStreaming(tab.messages),
        isRunning: false,
        lastTiming: event.timing ?? tab.lastTiming,
        conversationId: event.conversationId || tab.conversationId,
        pendingMessage: null,
      };
  }
}
