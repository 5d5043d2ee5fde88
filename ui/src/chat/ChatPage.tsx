// The Chat page: the tabs of the chat store, the active tab's conversation
// with its cards, and the composer. While the local model starts (or after
// it could not), its start-up overlay stands in the empty state's place.
import { useState } from "react";

import { inAppWindow } from "../api";
import { useActiveProject } from "../services/activeProject";
import { StartupOverlay } from "../startup/StartupOverlay";
import { useModelStartup } from "../startup/useModelStartup";
import { pickImage, type AttachedImage } from "./attachImage";
import { useChat } from "../services/chat/ChatProvider";
import { Composer } from "./Composer";
import { MessageList } from "./MessageList";
import { activeTabOf } from "../services/chat/tabChoice";
import { TabStrip } from "./TabStrip";
import { isVisibleMessage } from "../services/chat/types";

export const SUGGESTIONS = ["Summarize my latest document", "Help me brainstorm ideas", "Draft an email", "Explain a concept"];
export const IMAGE_ONLY_TEXT = "Describe this image.";

export default function ChatPage({ pick = pickImage }: { pick?: typeof pickImage }) {
  const { tabs, activeTabId, setActiveTabId, addTab, closeTab, sendMessage, cancelTab } = useChat();
  const { activeProject } = useActiveProject();
  const startup = useModelStartup();
  const [text, setText] = useState("");
  const [image, setImage] = useState<AttachedImage | null>(null);

  const tab = activeTabOf(tabs, activeTabId);
  const visible = tab ? tab.messages.filter(isVisibleMessage) : [];
  // Once the start-up gave up, messages go to the backend again, which
  // answers why the model could not start.
  const locked = startup.initializing && !startup.gaveUp;
  const scope = activeProject?.id;

  const send = () => {
    const trimmed = text.trim();
    if ((!trimmed && !image) || locked) return;
    setText("");
    setImage(null);
    void sendMessage(trimmed || IMAGE_ONLY_TEXT, image?.base64, scope);
  };

  const attach = async () => {
    try {
      const picked = await pick();
      if (picked) setImage(picked);
    } catch (err) {
      console.error("Failed to attach image:", err);
    }
  };

  return (
    <div className="chat-page">
      <TabStrip tabs={tabs} activeId={tab?.id ?? ""} onSelect={setActiveTabId} onClose={closeTab} onAdd={addTab} />
      {tab && visible.length > 0 ? (
        <MessageList key={tab.id} tab={tab} visible={visible} />
      ) : (
        <div className="chat-empty-area">
          {startup.initializing ? (
            <StartupOverlay view={startup} />
          ) : (
            <div className="chat-empty">
              <h2 className="chat-empty__title">How can I help?</h2>
              <div className="chat-suggestions">
                {SUGGESTIONS.map((s) => (
                  <button
                    key={s}
                    type="button"
                    className="chat-suggestion"
                    onClick={() => {
                      setText("");
                      void sendMessage(s, undefined, scope);
                    }}
                  >
                    {s}
                  </button>
                ))}
              </div>
            </div>
          )}
        </div>
      )}
      <Composer
        text={text}
        onText={setText}
        image={image}
        onRemoveImage={() => setImage(null)}
        onAttach={inAppWindow ? () => void attach() : undefined}
        locked={locked}
        running={tab?.isRunning ?? false}
        onSend={send}
        onStop={() => cancelTab(tab?.id)}
      />
    </div>
  );
}
