// The chat store's place among the providers: mounted once around every
// page so that chats run on while the user moves between pages. Until the
// store itself lands, the operations the shell and its panels call are
// here and do nothing.
import { createContext, useContext, useMemo, type ReactNode } from "react";

export interface ChatStore {
  // Shows a stored conversation in the chat (Session Log's "Open").
  openConversation: (conversationId: string, title: string | null) => void;
  // Makes the chat tab of a page's item the active tab.
  focusScopeChat: (scopeId: string, title?: string) => void;
}

const ChatContext = createContext<ChatStore | null>(null);

export function ChatProvider({ children }: { children: ReactNode }) {
  const value = useMemo<ChatStore>(() => ({ openConversation: () => {}, focusScopeChat: () => {} }), []);
  return <ChatContext.Provider value={value}>{children}</ChatContext.Provider>;
}

export function useChat(): ChatStore {
  const ctx = useContext(ChatContext);
  if (!ctx) throw new Error("useChat must be used within a ChatProvider");
  return ctx;
}
