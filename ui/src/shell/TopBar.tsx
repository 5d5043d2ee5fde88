import { Bot, History, NotepadText, ScrollText, X } from "lucide-react";
import { useLocation } from "react-router";

import { RemindersBell } from "../reminders/RemindersBell";
import { OPEN_QUICK_NOTE, OPEN_RESEARCH_HISTORY, OPEN_SESSION_LOG, pageTitle } from "../services/navigation";
import { ProjectSwitcher } from "./ProjectSwitcher";
import { useShellChat } from "../services/shellChat";

function EventButton({ event, label, title, children }: { event: string; label: string; title: string; children: React.ReactNode }) {
  return (
    <button
      type="button"
      className="shell-topbar__icon"
      aria-label={label}
      title={title}
      onClick={() => window.dispatchEvent(new Event(event))}
    >
      {children}
    </button>
  );
}

export function TopBar() {
  const { pathname } = useLocation();
  const { config, isOpen, setIsOpen } = useShellChat();
  if (pathname.startsWith("/settings")) return null;
  return (
    <header className="shell-topbar" data-drag-region>
      <h1 className="shell-topbar__title">{pageTitle(pathname)}</h1>
      <div className="shell-topbar__actions">
        <ProjectSwitcher />
        {!pathname.startsWith("/chat") && config && !isOpen && (
          <button type="button" className="shell-topbar__ask" title="Open AI chat" onClick={() => setIsOpen(true)}>
            <Bot size={14} aria-hidden="true" />
            Ask AI
          </button>
        )}
        {isOpen && (
          <button type="button" className="shell-topbar__ask" onClick={() => setIsOpen(false)}>
            <X size={14} aria-hidden="true" />
            Close AI chat
          </button>
        )}
        <EventButton event={OPEN_RESEARCH_HISTORY} label="Open research history" title="Research History">
          <History size={16} />
        </EventButton>
        <EventButton event={OPEN_SESSION_LOG} label="Open session log" title="Session Log">
          <ScrollText size={16} />
        </EventButton>
        <EventButton event={OPEN_QUICK_NOTE} label="Open quick note" title="Quick Note">
          <NotepadText size={16} />
        </EventButton>
        <RemindersBell />
      </div>
    </header>
  );
}
