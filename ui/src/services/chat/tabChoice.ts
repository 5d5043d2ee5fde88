// Which tab a new message goes to. A scope key (a project or document id)
// picks the tab bound to it. A plain message stays in the tab it was
// written in (or, when queued, the tab that queued it) while that tab is
// plain and idle; otherwise it goes to the first plain idle tab, so a
// second question does not wait behind a running answer.
import type { ChatTab } from "./types";

export type TabChoice = { kind: "use"; tabId: string } | { kind: "new"; scopeId?: string } | { kind: "none" };

const isBound = (t: ChatTab) => Boolean(t.scopeId || t.docId);

// The tab whose id is `activeTabId`, or the first tab when none matches.
export function activeTabOf(tabs: ChatTab[], activeTabId: string): ChatTab | undefined {
  return tabs.find((t) => t.id === activeTabId) ?? tabs[0];
}

export function chooseTab(tabs: ChatTab[], activeTabId: string, scopeKey?: string, preferTabId = activeTabId): TabChoice {
  const idlePlain = (t: ChatTab | undefined) => t !== undefined && !isBound(t) && !t.isRunning;
  const preferred = tabs.find((t) => t.id === preferTabId);
  const candidate = scopeKey
    ? tabs.find((t) => t.scopeId === scopeKey || t.docId === scopeKey)
    : idlePlain(preferred)
      ? preferred
      : tabs.find(idlePlain);
  if (candidate) return { kind: "use", tabId: candidate.id };
  const active = activeTabOf(tabs, activeTabId);
  if (scopeKey || (active && isBound(active))) return scopeKey ? { kind: "new", scopeId: scopeKey } : { kind: "new" };
  return active ? { kind: "use", tabId: active.id } : { kind: "none" };
}
