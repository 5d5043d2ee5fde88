// One message of the Chat page. Redrawn only when its own message changes,
// so streaming into the last message leaves the others alone.
import { memo } from "react";

import { ArtifactCard } from "./cards/ArtifactCard";
import { ToolResultCard } from "./cards/ToolResultCard";
import { StreamedMarkdown } from "./StreamedMarkdown";
import { messageTime } from "./timing";
import type { ChatMessage } from "../services/chat/types";

function ToolMessage({ message }: { message: ChatMessage }) {
  if (message.artifact) return <ArtifactCard artifact={message.artifact} />;
  if (message.toolName === "ask_user")
    return (
      <div className="chat-message__bubble chat-message__bubble--tool">
        {message.isStreaming ? "Asking you…" : "Asked you a question — reply below"}
      </div>
    );
  return <ToolResultCard toolName={message.toolName} content={message.content} />;
}

export const MessageView = memo(function MessageView({ message }: { message: ChatMessage }) {
  return (
    <div className={`chat-message chat-message--${message.role}`} data-message-id={message.id}>
      {message.role === "tool" ? (
        <ToolMessage message={message} />
      ) : (
        <>
          <div className="chat-message__bubble">
            {message.role === "user" ? (
              <span className="chat-message__text">{message.content}</span>
            ) : (
              // Blank lines at the end would only draw empty space.
              message.content.trim() !== "" && <StreamedMarkdown content={message.content.trimEnd()} />
            )}
          </div>
          <div className="chat-message__time">{messageTime(message.timestamp)}</div>
        </>
      )}
    </div>
  );
});
