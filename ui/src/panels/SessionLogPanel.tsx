// The stored conversations of the active project, or those without one:
// inspect, tag, move, reopen in the chat or delete.
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";

import { api } from "../api";
import { useChatActions } from "../services/chat/ChatProvider";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "../components";
import { useActiveProject } from "../services/activeProject";
import { OPEN_SESSION_LOG } from "../services/navigation";
import { timeAgo } from "./timeAgo";
import { TabbedListPanel } from "./TabbedListPanel";
import { usePanelState } from "./usePanelState";

export const SESSION_LOG_POLL_MS = 5000;

interface SessionTag {
  type: string;
  note?: string | null;
  at?: string;
}

export interface ConversationRecord {
  id: string;
  title: string | null;
  scope_id: string | null;
  updated_at: string;
  metadata?: { session_tags?: SessionTag[] } | null;
}

interface StoredMessage {
  id: string;
  role: string;
  content: string | null;
  tool_calls_json: string | null;
}

// The choice to move a conversation out of its project.
const UNASSIGN = "\u0000unassigned";

export function sessionTags(c: ConversationRecord): SessionTag[] {
  const tags = c.metadata?.session_tags;
  return Array.isArray(tags) ? tags.filter((t) => t && typeof t.type === "string") : [];
}

export function messageText(m: StoredMessage): string {
  if (m.content) return m.content;
  return m.tool_calls_json ? "(tool call)" : "(empty)";
}

export function SessionLogPanel() {
  const { activeProject, projects } = useActiveProject();
  const { openConversation } = useChatActions();
  const navigate = useNavigate();
  const [tab, setTab] = useState<"scope" | "unassigned">("scope");
  const [list, setList] = useState<ConversationRecord[]>([]);
  const [loading, setLoading] = useState(false);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [messages, setMessages] = useState<StoredMessage[]>([]);
  const [notes, setNotes] = useState<Record<string, string>>({});
  const [choice, setChoice] = useState<string>("");
  const { open, phase, close, animating, panelRef, onKeyDown } = usePanelState(OPEN_SESSION_LOG);

  const scopeId = tab === "scope" ? activeProject?.id ?? null : null;
  const latest = useRef(0);

  const load = useCallback(
    async (visible: boolean) => {
      const run = ++latest.current;
      if (visible) setLoading(true);
      try {
        const answer = (await api.getScopedConversations(scopeId, 100)) as ConversationRecord[];
        if (run === latest.current) setList(Array.isArray(answer) ? answer : []);
      } catch (err) {
        console.error("Failed to load session log:", err);
      } finally {
        if (visible && run === latest.current) setLoading(false);
      }
    },
    [scopeId],
  );

  // Also on a tab change that leaves the scope as it was.
  useEffect(() => {
    if (open) void load(true);
  }, [open, load, tab]);

  useEffect(() => {
    if (!open || animating) return;
    const timer = setInterval(() => void load(false), SESSION_LOG_POLL_MS);
    return () => clearInterval(timer);
  }, [open, animating, load]);

  const toggle = async (id: string) => {
    if (expanded === id) {
      setExpanded(null);
      return;
    }
    setExpanded(id);
    setMessages([]);
    try {
      const answer = (await api.getConversationMessages(id)) as StoredMessage[];
      setMessages(Array.isArray(answer) ? answer : []);
    } catch (err) {
      console.error("Failed to load messages:", err);
      setMessages([]);
    }
  };

  const tag = async (c: ConversationRecord, what: "feedback" | "feature-request") => {
    const note = notes[c.id];
    try {
      await api.tagConversation(c.id, what, note ? note : undefined);
      await load(false);
      setNotes((n) => ({ ...n, [c.id]: "" }));
    } catch (err) {
      console.error("Failed to tag conversation:", err);
    }
  };

  const assign = async (c: ConversationRecord) => {
    if (!choice) return;
    try {
      await api.assignConversationToScope(c.id, choice === UNASSIGN ? null : choice);
      await load(false);
      setChoice("");
    } catch (err) {
      console.error("Failed to assign conversation:", err);
    }
  };

  const remove = async (c: ConversationRecord) => {
    try {
      await api.deleteConversation(c.id);
      await load(false);
    } catch (err) {
      console.error("Failed to delete conversation:", err);
    }
  };

  if (!open) return null;

  const choiceLabel = (c: ConversationRecord) => {
    if (choice === UNASSIGN) return "Move to Unassigned";
    if (choice) return projects.find((p) => p.id === choice)?.name ?? "Choose project";
    return c.scope_id ? "Assign to…" : "Move to project…";
  };

  return (
    <TabbedListPanel
      name="session-log"
      title="Session Log"
      phase={phase}
      onClose={close}
      panelRef={panelRef}
      onKeyDown={onKeyDown}
      tabs={[
        { id: "scope", label: activeProject?.name ?? "Project" },
        { id: "unassigned", label: "Unassigned" },
      ]}
      tab={tab}
      onTab={setTab}
      loading={loading}
      empty={
        list.length > 0
          ? null
          : tab === "unassigned"
            ? "No unassigned sessions — work without a project lands here."
            : "No sessions in this project yet."
      }
    >
      {list.map((c) => (
        <div key={c.id} className={expanded === c.id ? "panel__item panel__item--expanded" : "panel__item"} onClick={() => void toggle(c.id)}>
          {/* The row is a button, so the keyboard opens it too; its click reaches the item's handler. */}
          <button type="button" className="session-log__row" aria-expanded={expanded === c.id}>
            <span className="session-log__title truncate">{c.title || "Untitled session"}</span>
            <span className="session-log__time">{timeAgo(c.updated_at)}</span>
          </button>
          {sessionTags(c).length > 0 && (
            <div className="session-log__tags">
              {sessionTags(c).map((t, i) => (
                <span key={i} className={t.type === "feature-request" ? "session-log__tag session-log__tag--feature" : "session-log__tag session-log__tag--feedback"}>
                  {(t.type === "feature-request" ? "feature" : t.type).toUpperCase()}
                </span>
              ))}
            </div>
          )}
          {expanded === c.id && (
            <div className="session-log__detail" onClick={(e) => e.stopPropagation()}>
              <div className="session-log__messages">
                {messages.length === 0 ? (
                  <p className="panel__empty">No messages.</p>
                ) : (
                  messages.map((m) => (
                    <div key={m.id} className="session-log__message">
                      <span className="session-log__role">{m.role}</span>
                      <span className="session-log__content">{messageText(m)}</span>
                    </div>
                  ))
                )}
              </div>
              <input
                className="ds-input session-log__note"
                placeholder="Note (optional)"
                value={notes[c.id] ?? ""}
                onChange={(e) => setNotes((n) => ({ ...n, [c.id]: e.target.value }))}
              />
              <div className="session-log__buttons">
                <button type="button" className="btn-secondary btn-sm" onClick={() => void tag(c, "feedback")}>
                  Feedback
                </button>
                <button type="button" className="btn-secondary btn-sm" onClick={() => void tag(c, "feature-request")}>
                  Feature
                </button>
              </div>
              <div className="session-log__buttons">
                <button
                  type="button"
                  className="btn-primary btn-sm"
                  title="Open in chat"
                  onClick={() => {
                    openConversation(c.id, c.title);
                    navigate("/chat");
                    close();
                  }}
                >
                  Open
                </button>
                <DropdownMenu>
                  <DropdownMenuTrigger asChild>
                    <button type="button" className="btn-secondary btn-sm session-log__assign" title="Assign to project">
                      <span className="truncate">{choiceLabel(c)}</span>
                    </button>
                  </DropdownMenuTrigger>
                  <DropdownMenuContent align="start">
                    {c.scope_id && <DropdownMenuItem onSelect={() => setChoice(UNASSIGN)}>Move to Unassigned</DropdownMenuItem>}
                    {projects
                      .filter((p) => p.id !== c.scope_id)
                      .map((p) => (
                        <DropdownMenuItem key={p.id} onSelect={() => setChoice(p.id)}>
                          {p.name}
                        </DropdownMenuItem>
                      ))}
                  </DropdownMenuContent>
                </DropdownMenu>
                <button type="button" className="btn-secondary btn-sm" disabled={!choice} onClick={() => void assign(c)}>
                  Assign
                </button>
                <button type="button" className="btn-danger btn-sm" onClick={() => void remove(c)}>
                  Delete
                </button>
              </div>
            </div>
          )}
        </div>
      ))}
    </TabbedListPanel>
  );
}
