// The one store of chat sessions: tabs and their messages, the sends, and
// the `chat-event` stream turned into messages. It lives outside React so
// that event handlers and timers always read the newest tabs; ChatProvider
// mounts it once around every page.
import type { CommandName } from "../../api/commands";
import { applyChatEvent, stopStreaming, type ChatEvent } from "./applyChatEvent";
import { activeTabOf, chooseTab } from "./tabChoice";
import { makeLocalId } from "./localId";
import { mapStoredMessages, readStoredWindow, type StoredWindow } from "./storedMessages";
import { keepCount, StreamText } from "./streamText";
import type { Artifact, ArtifactKind, ChatMessage, ChatTab, InlineContext, PendingMessage, TurnTiming } from "./types";

export const TURN_TIMEOUT_MS = 600_000;
export const STALLED_TEXT = "The model stopped responding mid-turn — it may have stalled. Ask again.";
export const QUEUED_SEND_DELAY_MS = 50;
// Animation frames stop in a hidden page; the stream still lands this late.
export const FLUSH_FALLBACK_MS = 250;
// A stored conversation opens with its newest messages; older ones come a
// page at a time as the reader scrolls up (a few dozen screens each).
export const OPEN_WINDOW_MESSAGES = 200;
export const EARLIER_PAGE_MESSAGES = 200;

export interface ChatDeps {
  // Inside the application window (or over the loopback bridge): events
  // arrive and turns are streamed; otherwise each send waits for its answer.
  inAppWindow: boolean;
  invoke: (cmd: CommandName, args: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => Promise<() => void>;
  now?: () => number;
}

export interface ChatSnapshot {
  tabs: ChatTab[];
  activeTabId: string;
}

export interface ChatActions {
  setActiveTabId: (tabId: string) => void;
  sendMessage: (text: string, imageBase64?: string, scopeId?: string, inline?: InlineContext) => Promise<void>;
  cancelTab: (tabId?: string) => void;
  addTab: () => void;
  closeTab: (tabId: string) => void;
  openConversation: (conversationId: string, title?: string | null) => Promise<void>;
  // Loads the tab's older stored messages before the ones it holds: one
  // page, or with `all` every one left (what a find over the whole
  // conversation needs).
  loadEarlier: (tabId: string, all?: boolean) => Promise<void>;
  clearTab: (tabId?: string) => void;
  setTabDeepThink: (tabId: string, on: boolean) => void;
  queueMessage: (text: string) => void;
  clearPendingMessage: () => void;
  focusScopeChat: (key: string | null | undefined, title?: string) => void;
  focusDocumentChat: (key: string | null | undefined, title?: string) => void;
}

export interface ChatStore extends ChatActions {
  getSnapshot: () => ChatSnapshot;
  subscribe: (onChange: () => void) => () => void;
  // Registers the event listener (inside the window); the function it
  // answers stops the store: later events and timers change nothing.
  start: () => () => void;
}

const ARTIFACT_KINDS: readonly ArtifactKind[] = ["document", "note", "spreadsheet", "presentation"];

function readArtifact(value: unknown): Artifact | undefined {
  if (!value || typeof value !== "object") return undefined;
  const a = value as Record<string, unknown>;
  if (!ARTIFACT_KINDS.includes(a.kind as ArtifactKind)) return undefined;
  if (typeof a.title !== "string" || typeof a.id !== "string" || typeof a.href !== "string") return undefined;
  return { kind: a.kind as ArtifactKind, title: a.title, id: a.id, href: a.href };
}

function readTiming(value: unknown): TurnTiming | null {
  return value && typeof value === "object" ? (value as TurnTiming) : null;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

function errorText(err: unknown): string {
  if (err instanceof Error) return err.message;
  return typeof err === "string" ? err : String(err);
}

function answerText(answer: unknown): string {
  if (typeof answer === "string") return answer;
  if (answer && typeof answer === "object" && typeof (answer as { content?: unknown }).content === "string")
    return (answer as { content: string }).content;
  try {
    return JSON.stringify(answer) ?? String(answer);
  } catch {
    return String(answer);
  }
}

function answerConversation(answer: unknown): string {
  return answer && typeof answer === "object" ? str((answer as { conversation_id?: unknown }).conversation_id) : "";
}

// The tab with `earlier` set, or without the key when nothing older is left.
function withEarlier(tab: ChatTab, earlier: number | undefined): ChatTab {
  const { earlier: _old, ...rest } = tab;
  return earlier === undefined ? rest : { ...rest, earlier };
}

export function newTab(name: string, scopeId?: string): ChatTab {
  const tab: ChatTab = {
    id: makeLocalId(),
    name,
    messages: [],
    conversationId: null,
    isRunning: false,
    deepThink: false,
    pendingMessage: null,
    lastTiming: null,
  };
  if (scopeId) {
    tab.scopeId = scopeId;
    tab.docId = scopeId;
  }
  return tab;
}

export function createChatStore(deps: ChatDeps): ChatStore {
  const now = deps.now ?? Date.now;
  const first = newTab("Chat 1");
  let snapshot: ChatSnapshot = { tabs: [first], activeTabId: first.id };
  const subscribers = new Set<() => void>();

  // Visible text of each tab's turn since it began or since its last tool
  // call; absent once forgotten, so the next delta opens a new message.
  const raw = new Map<string, StreamText>();
  // Delta text not yet applied, per tab, and the one scheduled flush.
  const buffer = new Map<string, string>();
  let scheduled: { frame: number | null; timer: ReturnType<typeof setTimeout> } | null = null;
  const cancelled = new Set<string>();
  // Sends outside the window that a cancel abandons.
  const outstanding = new Map<string, { abandoned: boolean }>();
  // The newest send of each tab: the answer of an earlier one (a turn that
  // was stopped, cleared or timed out) must not end the turn that followed.
  const sendSeq = new Map<string, number>();
  let nextSeq = 1;

  let session: { active: boolean } | null = null;
  let listening: Promise<unknown> = Promise.resolve();
  const alive = () => session !== null && session.active;

  function commit(next: ChatSnapshot): void {
    snapshot = next;
    for (const fn of [...subscribers]) fn();
  }

  function updateTabs(fn: (tabs: ChatTab[]) => ChatTab[], activeTabId = snapshot.activeTabId): void {
    const tabs = fn(snapshot.tabs);
    if (tabs === snapshot.tabs && activeTabId === snapshot.activeTabId) return;
    commit({ tabs, activeTabId });
  }

  function updateTab(tabId: string, fn: (tab: ChatTab) => ChatTab): void {
    updateTabs((tabs) => {
      const at = tabs.findIndex((t) => t.id === tabId);
      if (at === -1) return tabs;
      const next = fn(tabs[at]);
      if (next === tabs[at]) return tabs;
      const out = tabs.slice();
      out[at] = next;
      return out;
    });
  }

  const findTab = (tabId: string) => snapshot.tabs.find((t) => t.id === tabId);

  function apply(tabId: string, event: ChatEvent): void {
    updateTab(tabId, (t) => applyChatEvent(t, event));
  }

  function cancelScheduled(): void {
    if (!scheduled) return;
    if (scheduled.frame !== null && typeof cancelAnimationFrame === "function") cancelAnimationFrame(scheduled.frame);
    clearTimeout(scheduled.timer);
    scheduled = null;
  }

  function schedule(): void {
    if (scheduled) return;
    const run = () => {
      if (alive()) flush();
    };
    const frame = typeof requestAnimationFrame === "function" ? requestAnimationFrame(run) : null;
    scheduled = { frame, timer: setTimeout(run, FLUSH_FALLBACK_MS) };
  }

  // Applies every buffered delta in one update for all tabs.
  function flush(): void {
    cancelScheduled();
    if (buffer.size === 0) return;
    const pairs = [...buffer];
    buffer.clear();
    const applied = new Map<string, { content: string; continues: boolean }>();
    for (const [tabId, text] of pairs) {
      if (!text || !findTab(tabId)) continue;
      let stream = raw.get(tabId);
      const continues = stream !== undefined;
      if (!stream) raw.set(tabId, (stream = new StreamText()));
      applied.set(tabId, { content: stream.append(text), continues });
    }
    if (applied.size === 0) return;
    updateTabs((tabs) =>
      tabs.map((t) => {
        const a = applied.get(t.id);
        return a ? applyChatEvent(t, { type: "delta", ...a, id: makeLocalId(), at: now() }) : t;
      }),
    );
  }

  function onEvent(payload: unknown): void {
    if (!payload || typeof payload !== "object") return;
    const p = payload as Record<string, unknown>;
    const tabId = p.tab_id;
    if (typeof tabId !== "string") return;
    switch (p.event_type) {
      case "delta": {
        if (cancelled.has(tabId)) return;
        buffer.set(tabId, (buffer.get(tabId) ?? "") + str(p.content));
        schedule();
        return;
      }
      case "stream_rollback": {
        flush();
        const stream = raw.get(tabId);
        if (stream === undefined) return;
        apply(tabId, { type: "stream_rollback", content: stream.cut(keepCount(p.keep_chars)) });
        return;
      }
      case "tool_start": {
        flush();
        raw.delete(tabId);
        apply(tabId, { type: "tool_start", toolName: str(p.tool_name), toolCallId: str(p.tool_call_id), id: makeLocalId(), at: now() });
        return;
      }
      case "tool_end": {
        flush();
        apply(tabId, { type: "tool_end", toolCallId: str(p.tool_call_id), content: str(p.content), artifact: readArtifact(p.artifact) });
        return;
      }
      case "tool_blocked": {
        flush();
        // The next round starts afresh, as after a tool that ran: its text
        // neither repeats what came before the call nor is cut from it.
        raw.delete(tabId);
        apply(tabId, {
          type: "tool_blocked",
          toolName: str(p.tool_name),
          reason: str(p.reason),
          id: makeLocalId(),
          callId: makeLocalId(),
          at: now(),
        });
        return;
      }
      case "thinking": {
        flush();
        apply(tabId, { type: "thinking", content: str(p.content), id: makeLocalId(), at: now() });
        return;
      }
      case "done": {
        flush();
        raw.delete(tabId);
        const queued = findTab(tabId)?.pendingMessage ?? null;
        apply(tabId, { type: "done", timing: readTiming(p.timing), conversationId: str(p.conversation_id) });
        if (queued) {
          setTimeout(() => {
            if (!alive()) return;
            const inline = queued.context ? { context: queued.context, label: queued.contextLabel } : undefined;
            void send(queued.text, queued.imageBase64, queued.scopeId, inline, tabId);
          }, QUEUED_SEND_DELAY_MS);
        }
        return;
      }
      default:
        return;
    }
  }

  function failTurn(tabId: string, err: unknown): void {
    flush();
    raw.delete(tabId);
    const message: ChatMessage = { id: makeLocalId(), role: "assistant", content: `Error: ${errorText(err)}`, timestamp: now() };
    updateTab(tabId, (t) => ({ ...t, isRunning: false, messages: [...stopStreaming(t.messages), message] }));
  }

  function onAnswer(tabId: string, answer: unknown): void {
    const conversationId = answerConversation(answer);
    updateTab(tabId, (t) => {
      if (conversationId) return { ...t, isRunning: false, conversationId };
      return t.isRunning ? { ...t, isRunning: false } : t;
    });
  }

  async function sendInWindow(tabId: string, seq: number, args: Record<string, unknown>): Promise<void> {
    await listening;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stalled = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error(STALLED_TEXT)), TURN_TIMEOUT_MS);
    });
    const current = () => alive() && sendSeq.get(tabId) === seq;
    try {
      const answer = await Promise.race([deps.invoke("chat_send", args), stalled]);
      clearTimeout(timer);
      if (current()) onAnswer(tabId, answer);
    } catch (err) {
      clearTimeout(timer);
      if (current()) failTurn(tabId, err);
    }
  }

  async function sendOutside(tabId: string, args: Record<string, unknown>): Promise<void> {
    const handle = { abandoned: false };
    outstanding.set(tabId, handle);
    const { tabId: _tab, ...rest } = args;
    try {
      const answer = await deps.invoke("chat_send", rest);
      if (handle.abandoned || !alive()) return;
      const conversationId = answerConversation(answer);
      const message: ChatMessage = { id: makeLocalId(), role: "assistant", content: answerText(answer), timestamp: now() };
      updateTab(tabId, (t) => ({
        ...t,
        isRunning: false,
        messages: [...t.messages, message],
        conversationId: conversationId || t.conversationId,
      }));
    } catch (err) {
      if (!handle.abandoned && alive()) failTurn(tabId, err);
    } finally {
      if (outstanding.get(tabId) === handle) outstanding.delete(tabId);
    }
  }

  // `preferTabId`: the tab the message was written in (the active tab), or
  // for a queued message the tab that queued it.
  async function send(
    text: string,
    imageBase64: string | undefined,
    scopeId: string | undefined,
    inline: InlineContext | undefined,
    preferTabId: string,
  ): Promise<void> {
    const message = (text ?? "").trim();
    const image = imageBase64 || undefined;
    if (!message && !image) return;
    const key = scopeId || undefined;
    const choice = chooseTab(snapshot.tabs, snapshot.activeTabId, key, preferTabId);
    let tabId: string;
    if (choice.kind === "none") return;
    if (choice.kind === "new") {
      const tab = newTab("Chat", choice.scopeId);
      updateTabs((tabs) => [...tabs, tab], tab.id);
      tabId = tab.id;
    } else {
      tabId = choice.tabId;
      if (snapshot.activeTabId !== tabId) updateTabs((tabs) => tabs, tabId);
    }
    cancelled.delete(tabId);
    const tab = findTab(tabId)!;
    if (tab.isRunning) {
      const pendingMessage: PendingMessage = { text: message };
      if (image) pendingMessage.imageBase64 = image;
      if (key) pendingMessage.scopeId = key;
      if (inline?.context !== undefined) pendingMessage.context = inline.context;
      if (inline?.label !== undefined) pendingMessage.contextLabel = inline.label;
      updateTab(tabId, (t) => ({ ...t, pendingMessage }));
      return;
    }
    const user: ChatMessage = { id: makeLocalId(), role: "user", content: message, timestamp: now() };
    if (inline?.context !== undefined) user.context = inline.context;
    if (inline?.label !== undefined) user.contextLabel = inline.label;
    updateTab(tabId, (t) => ({ ...t, messages: [...t.messages, user], isRunning: true, lastTiming: null }));
    const seq = nextSeq++;
    sendSeq.set(tabId, seq);
    const args: Record<string, unknown> = {
      message,
      conversationId: tab.conversationId,
      deepThink: tab.deepThink,
      imageBase64: image ?? null,
      tabId,
      scopeId: key ?? null,
      inlineContext: inline?.context ?? null,
    };
    if (deps.inAppWindow) await sendInWindow(tabId, seq, args);
    else await sendOutside(tabId, args);
  }

  function sendMessage(text: string, imageBase64?: string, scopeId?: string, inline?: InlineContext): Promise<void> {
    return send(text, imageBase64, scopeId, inline, snapshot.activeTabId);
  }

  function cancelTab(tabId: string = snapshot.activeTabId): void {
    if (deps.inAppWindow) deps.invoke("cancel_chat", { tabId }).catch(() => {});
    flush();
    cancelled.add(tabId);
    const handle = outstanding.get(tabId);
    if (handle) handle.abandoned = true;
    raw.delete(tabId);
    updateTab(tabId, (t) => ({ ...t, messages: stopStreaming(t.messages), isRunning: false }));
  }

  function closeTab(tabId: string): void {
    const rest = snapshot.tabs.filter((t) => t.id !== tabId);
    if (rest.length === snapshot.tabs.length) return;
    raw.delete(tabId);
    outstanding.delete(tabId);
    buffer.delete(tabId);
    if (rest.length === 0) {
      const fresh = newTab("Chat 1");
      commit({ tabs: [fresh], activeTabId: fresh.id });
      return;
    }
    const activeTabId = snapshot.activeTabId === tabId ? rest[rest.length - 1].id : snapshot.activeTabId;
    commit({ tabs: rest, activeTabId });
  }

  function clearTab(tabId: string = snapshot.activeTabId): void {
    flush();
    raw.delete(tabId);
    updateTab(tabId, (t) => withEarlier({ ...t, messages: [], conversationId: null, isRunning: false }, undefined));
  }

  async function openConversation(conversationId: string, title?: string | null): Promise<void> {
    const open = snapshot.tabs.find((t) => t.conversationId === conversationId);
    if (open) {
      if (snapshot.activeTabId !== open.id) updateTabs((tabs) => tabs, open.id);
      return;
    }
    const tab = newTab((title ?? "").trim() || `Chat ${snapshot.tabs.length + 1}`);
    tab.conversationId = conversationId;
    updateTabs((tabs) => [...tabs, tab], tab.id);
    // The REST routes have no window: outside the bridge the whole list comes at once.
    let page: StoredWindow;
    try {
      page = deps.inAppWindow
        ? readStoredWindow(await deps.invoke("get_conversation_window", { conversationId, limit: OPEN_WINDOW_MESSAGES }))
        : { rows: await deps.invoke("get_conversation_messages", { conversationId }) };
    } catch (err) {
      console.error("Failed to load conversation messages:", err);
      return;
    }
    if (!alive()) return;
    const stored = mapStoredMessages(page.rows, now(), makeLocalId);
    // Anything sent into the tab while the rows were on their way stays after them.
    updateTab(tab.id, (t) => withEarlier({ ...t, messages: [...stored, ...t.messages] }, page.earlier));
  }

  // One load of older messages per tab at a time; after a failed page the
  // list stops asking as the reader scrolls (a find still asks for all).
  const loadingEarlier = new Map<string, Promise<void>>();
  const earlierFailed = new Set<string>();

  async function loadEarlier(tabId: string, all = false): Promise<void> {
    const running = loadingEarlier.get(tabId);
    if (running) {
      await running;
      if (all) await loadEarlier(tabId, true);
      return;
    }
    const tab = findTab(tabId);
    if (!tab || tab.earlier === undefined || !tab.conversationId) return;
    if (!all && earlierFailed.has(tabId)) return;
    const { conversationId, earlier: before } = tab;
    const job = (async () => {
      let answer: unknown;
      try {
        answer = await deps.invoke("get_conversation_window", {
          conversationId,
          beforeOrdinal: before,
          ...(all ? {} : { limit: EARLIER_PAGE_MESSAGES }),
        });
      } catch (err) {
        earlierFailed.add(tabId);
        console.error("Failed to load earlier messages:", err);
        return;
      }
      earlierFailed.delete(tabId);
      if (!alive()) return;
      const page = readStoredWindow(answer);
      const older = mapStoredMessages(page.rows, now(), makeLocalId);
      // A tab cleared or given another conversation meanwhile takes none of them.
      updateTab(tabId, (t) =>
        t.conversationId === conversationId && t.earlier === before
          ? withEarlier({ ...t, messages: [...older, ...t.messages] }, page.earlier)
          : t,
      );
    })();
    loadingEarlier.set(tabId, job);
    try {
      await job;
    } finally {
      loadingEarlier.delete(tabId);
    }
  }

  function focusScopeChat(key: string | null | undefined): void {
    if (!key) return;
    const bound = snapshot.tabs.find((t) => t.scopeId === key || t.docId === key);
    if (bound && bound.id !== snapshot.activeTabId) updateTabs((tabs) => tabs, bound.id);
  }

  function start(): () => void {
    const mine = { active: true };
    session = mine;
    if (!deps.inAppWindow) {
      listening = Promise.resolve();
      return () => {
        mine.active = false;
      };
    }
    const registered = deps.listen("chat-event", (payload) => {
      if (mine.active) onEvent(payload);
    });
    listening = registered.catch((err) => console.error("Failed to listen for chat events:", err));
    return () => {
      mine.active = false;
      cancelScheduled();
      // The listener may still be on its way: remove it once it is there.
      registered.then(
        (stop) => stop(),
        () => {},
      );
    };
  }

  return {
    getSnapshot: () => snapshot,
    subscribe(onChange) {
      subscribers.add(onChange);
      return () => subscribers.delete(onChange);
    },
    start,
    setActiveTabId(tabId) {
      if (tabId !== snapshot.activeTabId) updateTabs((tabs) => tabs, tabId);
    },
    sendMessage,
    cancelTab,
    addTab() {
      const tab = newTab(`Chat ${snapshot.tabs.length + 1}`);
      updateTabs((tabs) => [...tabs, tab], tab.id);
    },
    closeTab,
    openConversation,
    loadEarlier,
    clearTab,
    setTabDeepThink(tabId, on) {
      updateTab(tabId, (t) => (t.deepThink === on ? t : { ...t, deepThink: on }));
    },
    queueMessage(text) {
      const trimmed = (text ?? "").trim();
      if (!trimmed) return;
      const active = activeTabOf(snapshot.tabs, snapshot.activeTabId);
      if (active) updateTab(active.id, (t) => ({ ...t, pendingMessage: { text: trimmed } }));
    },
    clearPendingMessage() {
      const active = activeTabOf(snapshot.tabs, snapshot.activeTabId);
      if (active?.pendingMessage) updateTab(active.id, (t) => ({ ...t, pendingMessage: null }));
    },
    focusScopeChat,
    focusDocumentChat: focusScopeChat,
  };
}
