// The chat tabs: one entry each, a close button when there are several,
// and "New chat". A list of buttons rather than a tab list, since each
// entry carries two controls (choose and close).
import { Plus, X } from "lucide-react";

import type { ChatTab } from "../services/chat/types";

interface TabStripProps {
  tabs: ChatTab[];
  activeId: string;
  onSelect: (id: string) => void;
  onClose: (id: string) => void;
  onAdd: () => void;
}

export function TabStrip({ tabs, activeId, onSelect, onClose, onAdd }: TabStripProps) {
  return (
    <div className="chat-tabs">
      <ul className="chat-tabs__list" aria-label="Chat sessions">
        {tabs.map((t) => {
          const active = t.id === activeId;
          return (
            <li key={t.id} className={active ? "chat-tab chat-tab--active" : "chat-tab"}>
              <button
                type="button"
                className="chat-tab__main"
                title={t.name}
                aria-current={active ? "true" : undefined}
                onClick={() => onSelect(t.id)}
              >
                <span className="chat-tab__name">{t.name}</span>
                {t.isRunning && <span className="chat-tab__dot" role="img" aria-label="Generating" />}
              </button>
              {tabs.length > 1 && (
                <button type="button" className="chat-tab__close" aria-label={`Close ${t.name}`} title="Close this chat" onClick={() => onClose(t.id)}>
                  <X size={12} aria-hidden="true" />
                </button>
              )}
            </li>
          );
        })}
      </ul>
      <button type="button" className="chat-tabs__new" title="Start a new chat" onClick={onAdd}>
        <Plus size={14} aria-hidden="true" />
        New chat
      </button>
    </div>
  );
}
