import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";

import { useChatActions } from "./chat/ChatProvider";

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

interface Registration {
  registerConfig: (config: ShellChatConfig) => void;
  unregisterConfig: () => void;
}
// Apart from the state, so a page that registers is not drawn again when the panel opens or closes.
const RegistrationContext = createContext<Registration | null>(null);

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
  const registration = useMemo(() => ({ registerConfig, unregisterConfig }), [registerConfig, unregisterConfig]);
  return (
    <RegistrationContext.Provider value={registration}>
      <ShellChatContext.Provider value={value}>{children}</ShellChatContext.Provider>
    </RegistrationContext.Provider>
  );
}

export function useShellChat(): ShellChatValue {
  const ctx = useContext(ShellChatContext);
  if (!ctx) throw new Error("useShellChat must be used within a ShellChatProvider");
  return ctx;
}

// The plain fields of a configuration: a change of any of them re-registers.
function configKey(config: ShellChatConfig): string {
  return JSON.stringify([
    config.title,
    config.scopeId,
    config.emptyDescription,
    config.emptyExample,
    config.placeholder,
    Boolean(config.getContext),
    Boolean(config.getContextLabel),
    Boolean(config.applyTextAction),
  ]);
}

/**
 * Registers the page's side-chat configuration while the page is mounted.
 * A new title or content re-registers and leaves the panel open or closed
 * as the user left it; only unmounting unregisters (which closes it). The
 * callbacks are read at the moment they are used, so a page may pass a new
 * object on every render. `null` registers nothing (and keeps an earlier one).
 */
export function useShellChatConfig(config: ShellChatConfig | null): void {
  const registration = useContext(RegistrationContext);
  if (!registration) throw new Error("useShellChatConfig must be used within a ShellChatProvider");
  const { registerConfig, unregisterConfig } = registration;
  const latest = useRef(config);
  latest.current = config;
  const key = config ? configKey(config) : null;

  useEffect(() => {
    const now = latest.current;
    if (!now) return;
    registerConfig({
      ...now,
      getContext: now.getContext && (() => latest.current?.getContext?.() ?? ""),
      getContextLabel: now.getContextLabel && (() => latest.current?.getContextLabel?.() ?? ""),
      applyTextAction: now.applyTextAction && ((action) => latest.current?.applyTextAction?.(action)),
    });
  }, [key, registerConfig]);

  useEffect(() => unregisterConfig, [unregisterConfig]);
}
