// The Chat page's input: the attachment chip, the attach button, the text
// area that grows with its text, and send or stop.
import { ArrowUp, ImageIcon, Paperclip, Square } from "lucide-react";
import { useRef } from "react";

import type { AttachedImage } from "./attachImage";
import { useAutoGrow } from "./useAutoGrow";

export const MAX_INPUT_PX = 200;

interface ComposerProps {
  text: string;
  onText: (text: string) => void;
  image: AttachedImage | null;
  onRemoveImage: () => void;
  // Absent where files cannot be picked.
  onAttach?: () => void;
  locked: boolean;
  running: boolean;
  onSend: () => void;
  onStop: () => void;
}

export function Composer({ text, onText, image, onRemoveImage, onAttach, locked, running, onSend, onStop }: ComposerProps) {
  const area = useRef<HTMLTextAreaElement>(null);

  useAutoGrow(area, text, MAX_INPUT_PX);

  const canSend = !locked && (text.trim() !== "" || image !== null);
  return (
    <div className="chat-input-area">
      {image && (
        <div className="chat-attachment">
          <ImageIcon size={13} aria-hidden="true" />
          <span className="chat-attachment__name">{image.name}</span>
          <button type="button" aria-label="Remove attachment" title="Remove attachment" onClick={onRemoveImage}>
            ×
          </button>
        </div>
      )}
      <div className="chat-input-row">
        {onAttach && (
          <button type="button" className="chat-input__attach" title="Attach an image for the AI to analyze" disabled={locked} onClick={onAttach}>
            <Paperclip size={16} aria-hidden="true" />
          </button>
        )}
        <textarea
          ref={area}
          className="chat-input"
          rows={1}
          aria-label="Message"
          value={text}
          disabled={locked}
          placeholder={locked ? "Initializing servers..." : "Ask anything..."}
          onChange={(e) => onText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter" || e.nativeEvent.isComposing) return;
            if (e.shiftKey && !e.metaKey && !e.ctrlKey) return;
            e.preventDefault();
            if (!e.repeat) onSend();
          }}
        />
        {running ? (
          <button type="button" className="chat-input__stop" title="Stop generating" aria-label="Stop generating" onClick={onStop}>
            <Square size={14} aria-hidden="true" />
          </button>
        ) : (
          <button type="button" className="chat-input__send" title="Send message" aria-label="Send message" disabled={!canSend} onClick={onSend}>
            <ArrowUp size={16} aria-hidden="true" />
          </button>
        )}
      </div>
    </div>
  );
}
