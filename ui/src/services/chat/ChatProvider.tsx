// The chat store's place among the providers: mounted once around every
// page, so chats run on while the user moves between pages.
import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";

import { callBackend, inAppWindow, listenBackend } from "../../api";
import { createChatStore, type ChatActions, type ChatDeps, type ChatStore } from "./chatStore";
import { activeTabOf } from "./tabChoice";
import type { ChatTab } from "./types";

export interface ChatValue extends ChatActions {
  tabs: ChatTab[];
  activeTabId: string;
  // The text of the active tab's queued message.
  pendingMessage: string | null;
}

const ChatContext = createContext<ChatValue | null>(null);
// The actions alone never change, so a component that only acts (opens a
// conversation, focuses a scope's chat) is not drawn again at every
// streamed piece.
const ChatActionsContext = createContext<ChatActions | null>(null);

function defaultDeps(): ChatDeps {
  return {
    inAppWindow,
    invoke: (cmd, args) => callBackend(cmd, args),
    listen: (event, handler) => listenBackend(event, handler),
  };
}

export function ChatProvider({ children, deps }: { children: ReactNode; deps?: ChatDeps }) {
  const [store] = useState<ChatStore>(() => createChatStore(deps ?? defaultDeps()));
  useEffect(() => store.start(), [store]);
  const { tabs, activeTabId } = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const actions = useMemo<ChatActions>(
    () => ({
      setActiveTabId: store.setActiveTabId,
      sendMessage: store.sendMessage,
      cancelTab: store.cancelTab,
      addTab: store.addTab,
      closeTab: store.closeTab,
      openConversation: store.openConversation,
      loadEarlier: store.loadEarlier,
      clearTab: store.clearTab,
      setTabDeepThink: store.setTabDeepThink,
      queueMessage: store.queueMessage,
      clearPendingMessage: store.clearPendingMessage,
      focusScopeChat: store.focusScopeChat,
      focusDocumentChat: store.focusDocumentChat,
    }),
    [store],
  );
  const value = useMemo<ChatValue>(
    () => ({
      ...actions,
      tabs,
      activeTabId,
      pendingMessage: activeTabOf(tabs, activeTabId)?.pendingMessage?.text ?? null,
    }),
    [actions, tabs, activeTabId],
  );
  return (
    <ChatActionsContext.Provider value={actions}>
      <ChatContext.Provider value={value}>{children}</ChatContext.Provider>
    </ChatActionsContext.Provider>
  );
}

export function useChat(): ChatValue {
  const ctx = useContext(ChatContext);
  if (!ctx) throw new Error("useChat must be used within ChatProvider");
  return ctx;
}

export function useChatActions(): ChatActions {
  const ctx = useContext(ChatActionsContext);
  if (!ctx) throw new Error("useChatActions must be used within ChatProvider");
  return ctx;
}
