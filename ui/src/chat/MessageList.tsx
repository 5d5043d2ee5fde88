// The active tab's conversation: its messages, the last turn's timing and
// the typing dots. The list follows a streaming answer while the user is
// near its end and leaves the view alone when they scrolled up.
import { Clock } from "lucide-react";
import { useEffect, useRef } from "react";

import { MessageView } from "./MessageView";
import { scrollToEnd } from "./scrollToEnd";
import { timingLine } from "./timing";
import type { ChatMessage, ChatTab } from "./types";

export const NEAR_BOTTOM_PX = 96;

export function TypingDots({ className = "chat-typing" }: { className?: string }) {
  return (
    <div className={className} aria-label="Assistant is typing">
      <span />
      <span />
      <span />
    </div>
  );
}

export function MessageList({ tab, visible }: { tab: ChatTab; visible: ChatMessage[] }) {
  const list = useRef<HTMLDivElement>(null);
  const nearBottom = useRef(true);
  const last = visible[visible.length - 1];

  useEffect(() => {
    const el = list.current;
    if (!el) return;
    if (!tab.isRunning) scrollToEnd(el, true);
    else if (nearBottom.current) scrollToEnd(el, false);
  }, [visible.length, last?.content, tab.isRunning]);

  return (
    <div
      ref={list}
      className="chat-messages"
      onScroll={(e) => {
        const el = e.currentTarget;
        nearBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight < NEAR_BOTTOM_PX;
      }}
    >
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
