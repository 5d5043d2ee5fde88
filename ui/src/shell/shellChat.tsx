import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";

import { useChatActions } from "../chat/ChatProvider";

export type TextAction = "fix" | "rewrite" | "shorten" | "expand" | "summarize";

export interface ShellChatConfig {
  title?: string;
  scopeId?: string;
  getContext?: () => string;
  getContextLabel?: () => string;
  emptyDescription?: string;
  emptyExample?: string;
  placeholder?: string;
  applyTextAction?: (action: TextAction) => void;
}

export interface ShellChatValue {
  config: ShellChatConfig | null;
  registerConfig: (config: ShellChatConfig) => void;
  unregisterConfig: () => void;
  isOpen: boolean;
  setIsOpen: (open: boolean) => void;
  hasSelection: boolean;
  setHasSelection: (has: boolean) => void;
}

const ShellChatContext = createContext<ShellChatValue | null>(null);

export function ShellChatProvider({ children }: { children: ReactNode }) {
  const [config, setConfig] = useState<ShellChatConfig | null>(null);
  const [isOpen, setIsOpen] = useState(false);
  const [hasSelection, setHasSelection] = useState(false);
  const { focusScopeChat } = useChatActions();

  const registerConfig = useCallback((next: ShellChatConfig) => setConfig(next), []);
  const unregisterConfig = useCallback(() => {
    setConfig(null);
    setIsOpen(false);
  }, []);

  const scopeId = config?.scopeId;
  const title = config?.title;
  useEffect(() => {
    if (scopeId) focusScopeChat(scopeId, title);
  }, [scopeId, title, focusScopeChat]);

  const value = useMemo(
    () => ({ config, registerConfig, unregisterConfig, isOpen, setIsOpen, hasSelection, setHasSelection }),
    [config, registerConfig, unregisterConfig, isOpen, hasSelection],
  );
  return <ShellChatContext.Provider value={value}>{children}</ShellChatContext.Provider>;
}

export function useShellChat(): ShellChatValue {
  const ctx = useContext(ShellChatContext);
  if (!ctx) throw new Error("useShellChat must be used within a ShellChatProvider");
  return ctx;
}
