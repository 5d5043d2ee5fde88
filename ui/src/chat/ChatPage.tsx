// The Chat page's frame: the model start-up overlay in the place of the
// empty state until the model is ready. The conversation view and the
// composer come with the chat store.
import { StartupOverlay } from "../startup/StartupOverlay";
import { useModelStartup } from "../startup/useModelStartup";

export default function ChatPage() {
  const startup = useModelStartup();
  return (
    <div className="chat-page">
      <div className="chat-page__body">
        {startup.initializing ? (
          <StartupOverlay view={startup} />
        ) : (
          <div className="chat-empty">
            <h2 className="chat-empty__title">How can I help?</h2>
          </div>
        )}
      </div>
      {startup.initializing && (
        <div className="chat-page__composer">
          <textarea className="chat-page__input" disabled placeholder="Initializing servers..." aria-label="Message" />
        </div>
      )}
    </div>
  );
}
