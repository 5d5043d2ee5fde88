// The web searches and pages the assistant read, with the saved readings.
import { Bookmark, BookmarkCheck } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { api } from "../api";
import { useActiveProject } from "../services/activeProject";
import { OPEN_RESEARCH_HISTORY } from "../services/navigation";
import { localDate } from "./timeAgo";
import { TabbedListPanel } from "./TabbedListPanel";
import { usePanelState } from "./usePanelState";

export const DELETE_CONFIRM_MS = 2000;

export interface ResearchEntry {
  id: string;
  kind: string;
  scope_id: string | null;
  query: string | null;
  url: string | null;
  title: string | null;
  snippet: string | null;
  saved: boolean;
  created_at: string;
}

export function entryTitle(e: ResearchEntry): string {
  if (e.kind === "reading") return e.title || e.url || "(untitled reading)";
  return e.query || "(empty query)";
}

// Addresses come from the web: only http(s) ones become links.
export function entryLink(e: ResearchEntry): string | null {
  const url = e.url?.trim() ?? "";
  return /^https?:\/\//i.test(url) ? url : null;
}

export function ResearchHistoryPanel() {
  const { activeProject } = useActiveProject();
  const [tab, setTab] = useState<"history" | "saved">("history");
  const [list, setList] = useState<ResearchEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [confirming, setConfirming] = useState<Record<string, boolean>>({});
  const confirmTimers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  const { open, phase, close, panelRef, onKeyDown } = usePanelState(OPEN_RESEARCH_HISTORY);
  const scopeId = activeProject?.id ?? null;
  const latest = useRef(0);

  const load = useCallback(async () => {
    const run = ++latest.current;
    setLoading(true);
    try {
      const answer = (await api.getResearchHistory(
        tab === "saved" ? { limit: 100, scopeId, kind: "reading", onlySaved: true } : { limit: 100, scopeId },
      )) as ResearchEntry[];
      if (run === latest.current) setList(Array.isArray(answer) ? answer : []);
    } catch (err) {
      console.error("Failed to load research history:", err);
      if (run === latest.current) setList([]);
    } finally {
      if (run === latest.current) setLoading(false);
    }
  }, [tab, scopeId]);

  useEffect(() => {
    if (open) void load();
  }, [open, load]);

  useEffect(() => {
    const timers = confirmTimers.current;
    return () => {
      for (const t of timers.values()) clearTimeout(t);
    };
  }, []);

  const save = async (e: ResearchEntry) => {
    try {
      await api.saveResearchEntry(e.id, scopeId);
      await load();
    } catch (err) {
      console.error("Failed to save reading:", err);
    }
  };

  const remove = async (e: ResearchEntry) => {
    if (!confirming[e.id]) {
      setConfirming((c) => ({ ...c, [e.id]: true }));
      clearTimeout(confirmTimers.current.get(e.id));
      confirmTimers.current.set(
        e.id,
        setTimeout(() => setConfirming((c) => ({ ...c, [e.id]: false })), DELETE_CONFIRM_MS),
      );
      return;
    }
    clearTimeout(confirmTimers.current.get(e.id));
    setConfirming((c) => ({ ...c, [e.id]: false }));
    try {
      await api.deleteResearchEntry(e.id);
      await load();
    } catch (err) {
      console.error("Failed to delete entry:", err);
    }
  };

  if (!open) return null;

  return (
    <TabbedListPanel
      name="research-history"
      title="Research History"
      phase={phase}
      onClose={close}
      panelRef={panelRef}
      onKeyDown={onKeyDown}
      tabs={[
        { id: "history", label: activeProject?.name ?? "History" },
        { id: "saved", label: "Saved Readings" },
      ]}
      tab={tab}
      onTab={setTab}
      loading={loading}
      empty={
        list.length > 0
          ? null
          : tab === "saved"
            ? "No saved readings yet — bookmark one from your search history."
            : "No search history yet. Searches and pages you read will appear here."
      }
    >
      {list.map((e) => {
        const href = entryLink(e);
        return (
          <div key={e.id} className="panel__item research-history__item">
            <div className="research-history__main">
              <span className="research-history__kind">{e.kind === "reading" ? "reading" : "search"}</span>
              {href ? (
                <a className="research-history__title" href={href} target="_blank" rel="noreferrer">
                  {entryTitle(e)}
                </a>
              ) : (
                <span className="research-history__title">{entryTitle(e)}</span>
              )}
              {e.snippet && <p className="research-history__snippet">{e.snippet}</p>}
              <span className="research-history__meta">{`${localDate(e.created_at)} · ${e.scope_id ? "project" : "unassigned"}`}</span>
            </div>
            <div className="research-history__actions">
              <button type="button" className="research-history__btn" title={e.saved ? "Saved" : "Save to project"} aria-label={e.saved ? "Saved" : "Save to project"} disabled={e.saved} onClick={() => void save(e)}>
                {e.saved ? <BookmarkCheck size={14} /> : <Bookmark size={14} />}
              </button>
              <button type="button" className="research-history__btn" aria-label="Delete entry" onClick={() => void remove(e)}>
                {confirming[e.id] ? "Confirm" : "×"}
              </button>
            </div>
          </div>
        );
      })}
    </TabbedListPanel>
  );
}
