// The side chat: a panel over the right edge where the user asks about the
// item open on the page. It shows the chat store's active tab and sends
// each message with the page's context.
import { MessageSquare, Send, TextCursor, X } from "lucide-react";
import { memo, useEffect, useRef, useState } from "react";

import { StreamedMarkdown } from "./StreamedMarkdown";
import { useShellChat, type ShellChatConfig, type TextAction } from "../services/shellChat";
import { ArtifactCard } from "./cards/ArtifactCard";
import { useChat } from "../services/chat/ChatProvider";
import { isFindKey, MessageFind } from "./messageFind";
import { TypingDots } from "./MessageList";
import { MessageWindow } from "./messageWindow";
import { useFollowEnd } from "./scrollToEnd";
import { useAutoGrow } from "./useAutoGrow";
import { activeTabOf } from "../services/chat/tabChoice";
import { isVisibleMessage, type ChatMessage, type InlineContext } from "../services/chat/types";
import { useWindowedList } from "./windowedList";

export const SIDE_INPUT_MAX_PX = 64;

// As the list's style sets them: the gap between messages and the padding above the first.
const LAYOUT = { gap: 12, offset: 16, estimate: 72 };

export const QUICK_ACTIONS: [string, TextAction][] = [
  ["Improve", "fix"],
  ["Rephrase", "rewrite"],
  ["Shorten", "shorten"],
  ["Expand", "expand"],
  ["Summarize", "summarize"],
];

const DEFAULT_EXAMPLE = 'e.g. "Summarize the key points" or "Suggest improvements"';

// The page's context for one message; none when the page gives none or
// its functions fail.
export function inlineContextOf(config: ShellChatConfig): InlineContext | undefined {
  try {
    const context = config.getContext?.() ?? "";
    if (!context) return undefined;
    const label = config.getContextLabel?.() || config.title || "Page context";
    return { context, label };
  } catch (err) {
    console.error("Inline chat context failed:", err);
    return undefined;
  }
}

// Memoised, so a streaming flush redraws only the message that changed.
const SideMessage = memo(function SideMessage({ message }: { message: ChatMessage }) {
  if (message.role === "tool") {
    if (message.artifact)
      return (
        <div className="side-chat__bubble side-chat__bubble--assistant">
          <ArtifactCard artifact={message.artifact} className="side-chat-artifact" />
        </div>
      );
    const tool = message.toolName || "tool";
    let line: string;
    if (tool === "ask_user") line = message.isStreaming ? "Asking you…" : "Asked you a question — reply in chat";
    else line = message.isStreaming ? `Using ${tool}…` : `Used ${tool}`;
    return <div className="side-chat__tool">{line}</div>;
  }
  const empty = message.content === "";
  return (
    <div className={`side-chat__bubble side-chat__bubble--${message.role}`}>
      {message.role === "user" && message.contextLabel && (
        <span className="side-chat__context" title="This context was sent with your message">
          <TextCursor size={11} aria-hidden="true" />
          {message.contextLabel}
        </span>
      )}
      {empty ? (
        message.isStreaming ? "..." : null
      ) : message.role === "user" ? (
        <span className="side-chat__text">{message.content}</span>
      ) : (
        <StreamedMarkdown content={message.content} />
      )}
    </div>
  );
});

export function SideChatPanel() {
  const { config, isOpen, setIsOpen, hasSelection } = useShellChat();
  const { tabs, activeTabId, sendMessage, clearTab } = useChat();
  const [text, setText] = useState("");
  const input = useRef<HTMLTextAreaElement>(null);

  const tab = activeTabOf(tabs, activeTabId);
  const visible = tab ? tab.messages.filter(isVisibleMessage) : [];
  const lastMessage = tab?.messages[tab.messages.length - 1];
  const running = tab?.isRunning ?? false;
  const shown = Boolean(config && isOpen);

  // The typed text belongs to the page that registered the panel.
  useEffect(() => {
    if (!config) setText("");
  }, [config]);

  useEffect(() => {
    if (shown) input.current?.focus();
  }, [shown]);

  const { list, onScroll, following } = useFollowEnd<HTMLDivElement>(running, [lastMessage?.id, lastMessage?.content.length, shown]);
  const { find, selection, virtual } = useWindowedList(list, visible, following, LAYOUT, false);

  useAutoGrow(input, text, SIDE_INPUT_MAX_PX, shown);

  if (!config || !isOpen) return null;

  const send = () => {
    const trimmed = text.trim();
    if (!trimmed || running) return;
    const inline = inlineContextOf(config);
    void sendMessage(trimmed, undefined, config.scopeId ?? tab?.scopeId, inline);
    setText("");
  };

  const last = visible[visible.length - 1];
  return (
    <div
      className="side-chat"
      onKeyDown={(e) => {
        // Page shortcuts stay quiet while the user types here.
        if (e.key === "Escape") setIsOpen(false);
        else if (isFindKey(e)) {
          e.preventDefault();
          e.stopPropagation();
          find.show();
        } else e.stopPropagation();
      }}
      onKeyUp={(e) => e.key !== "Escape" && e.stopPropagation()}
    >
      <div className="side-chat__backdrop" onClick={() => setIsOpen(false)} />
      <aside className="side-chat__panel" aria-label={config.title || "Ask AI"}>
        <header className="side-chat__header">
          <h2 className="side-chat__title">{config.title || "Ask AI"}</h2>
          <button
            type="button"
            className="ds-btn ds-btn--ghost ds-btn--sm"
            title="Clear this document's chat"
            disabled={!tab || tab.messages.length === 0}
            onClick={() => clearTab(activeTabId)}
          >
            Clear
          </button>
          <button type="button" className="side-chat__close" title="Close chat" aria-label="Close chat" onClick={() => setIsOpen(false)}>
            <X size={16} aria-hidden="true" />
          </button>
        </header>
        {find.open && (
          <div className="side-chat__find">
            <MessageFind find={find} />
          </div>
        )}
        <div
          ref={list}
          className="side-chat__messages"
          role="region"
          aria-label="Messages"
          tabIndex={0}
          onScroll={onScroll}
          onCopy={selection.onCopy}
        >
          {visible.length === 0 ? (
            <div className="side-chat__empty">
              <MessageSquare size={28} aria-hidden="true" />
              <p>{config.emptyDescription || "Ask questions about this content"}</p>
              <p className="side-chat__example">{config.emptyExample || DEFAULT_EXAMPLE}</p>
            </div>
          ) : (
            <MessageWindow
              window={virtual}
              className="side-chat__window"
              rowClassName="side-chat__row"
              found={find.found}
              render={(i) => <SideMessage message={visible[i]} />}
            />
          )}
          {running && last?.role !== "assistant" && (
            <div className="side-chat__bubble side-chat__bubble--assistant side-chat__bubble--typing">
              <TypingDots className="side-chat__typing" />
            </div>
          )}
        </div>
        <div className="side-chat__input-area">
          {config.applyTextAction && hasSelection && (
            <div className="side-chat__selection">Selection attached — the highlighted text is sent with your message</div>
          )}
          {config.applyTextAction && (
            <div className="side-chat__actions" role="toolbar" aria-label="Selection actions">
              {QUICK_ACTIONS.map(([label, action]) => (
                <button
                  key={action}
                  type="button"
                  className="side-chat__action"
                  disabled={!hasSelection}
                  title={hasSelection ? label : "Select text in the document first"}
                  onClick={() => config.applyTextAction?.(action)}
                >
                  {label}
                </button>
              ))}
            </div>
          )}
          <div className="side-chat__input-row">
            <textarea
              ref={input}
              className="side-chat__input"
              rows={1}
              aria-label="Message"
              value={text}
              placeholder={config.placeholder || "Ask AI..."}
              onChange={(e) => setText(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
                  e.preventDefault();
                  send();
                }
              }}
            />
            <button type="button" className="side-chat__send" aria-label="Send" title="Send" disabled={!text.trim() || running} onClick={send}>
              <Send size={15} aria-hidden="true" />
            </button>
          </div>
        </div>
      </aside>
    </div>
  );
}
