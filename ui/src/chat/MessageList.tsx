// The active tab's conversation: its messages, the last turn's timing and
// the typing dots. The list follows a streaming answer while the user is
// near its end and leaves the view alone when they scrolled up.
import { Clock } from "lucide-react";
import { MessageView } from "./MessageView";
import { useFollowEnd } from "./scrollToEnd";
import { timingLine } from "./timing";
import type { ChatMessage, ChatTab } from "./types";

export function TypingDots({ className = "chat-typing" }: { className?: string }) {
  return (
    <div className={className} role="status" aria-label="Assistant is typing">
      <span />
      <span />
      <span />
    </div>
  );
}

export function MessageList({ tab, visible }: { tab: ChatTab; visible: ChatMessage[] }) {
  const last = visible[visible.length - 1];
  const { list, onScroll } = useFollowEnd<HTMLDivElement>(tab.isRunning, [visible.length, last?.content]);

  return (
    // Focusable, so the keyboard can reach and scroll the conversation.
    <div ref={list} className="chat-messages" role="region" aria-label="Messages" tabIndex={0} onScroll={onScroll}>
      <div className="chat-messages__inner">
        {visible.map((m) => (
          <MessageView key={m.id} message={m} />
        ))}
        {!tab.isRunning && tab.lastTiming && (
          <div className="chat-timing">
            <Clock size={12} aria-hidden="true" />
            <span>{timingLine(tab.lastTiming)}</span>
          </div>
        )}
        {tab.isRunning && last?.role !== "assistant" && <TypingDots />}
      </div>
    </div>
  );
}
