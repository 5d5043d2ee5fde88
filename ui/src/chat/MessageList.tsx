// The active tab's conversation: its messages, the last turn's timing and
// the typing dots. Only the messages in view (and a margin) are drawn, and
// of a stored conversation only its newest are loaded until the reader
// scrolls up or searches. The list follows a streaming answer while the
// user is near its end and leaves the view alone when they scrolled up.
import { Clock } from "lucide-react";

import { useChatActions } from "../services/chat/ChatProvider";
import { useEarlierMessages } from "./earlierMessages";
import { MessageFind } from "./messageFind";
import { MessageView } from "./MessageView";
import { MessageWindow } from "./messageWindow";
import { useFollowEnd } from "./scrollToEnd";
import { timingLine } from "./timing";
import type { ChatMessage, ChatTab } from "../services/chat/types";
import { useWindowedList } from "./windowedList";

// As the list's style sets them: the gap between messages and the padding above the first.
const LAYOUT = { gap: 14, offset: 8, estimate: 110 };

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
  // The last message, not the count: older messages loaded above do not move the list to its end.
  const { list, onScroll, following } = useFollowEnd<HTMLDivElement>(tab.isRunning, [last?.id, last?.content]);
  const { find, selection, virtual } = useWindowedList(list, visible, following, LAYOUT, true);
  const { loadEarlier } = useChatActions();
  const nearTop = useEarlierMessages(list, tab, find.open && find.query !== "", loadEarlier);

  return (
    <>
      {find.open && <MessageFind find={find} />}
      {/* Focusable, so the keyboard can reach and scroll the conversation. */}
      <div
        ref={list}
        className="chat-messages"
        role="region"
        aria-label="Messages"
        tabIndex={0}
        onScroll={(e) => {
          onScroll(e);
          nearTop();
        }}
        onCopy={selection.onCopy}
      >
        <div className="chat-messages__inner">
          <MessageWindow
            window={virtual}
            className="chat-window"
            rowClassName="chat-row"
            found={find.found}
            render={(i) => <MessageView message={visible[i]} />}
          />
          {!tab.isRunning && tab.lastTiming && (
            <div className="chat-timing">
              <Clock size={12} aria-hidden="true" />
              <span>{timingLine(tab.lastTiming)}</span>
            </div>
          )}
          {tab.isRunning && last?.role !== "assistant" && <TypingDots />}
        </div>
      </div>
    </>
  );
}
