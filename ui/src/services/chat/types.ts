// The chat store's records: tabs, their messages and the backend's shapes
// that reach them through chat events.

export type ArtifactKind = "document" | "note" | "spreadsheet" | "presentation";

// A library item that a tool created or changed; `href` is an interface route.
export interface Artifact {
  kind: ArtifactKind;
  title: string;
  id: string;
  href: string;
}

export interface TurnTiming {
  elapsed_ms: number;
  ttft_ms: number;
  output_chars?: number;
  est_tokens?: number;
  est_tok_per_s?: number | null;
  decode_tok_per_s?: number | null;
}

export type ChatRole = "user" | "assistant" | "tool" | "thinking";

export interface ChatMessage {
  id: string;
  role: ChatRole;
  content: string;
  isStreaming?: boolean;
  timestamp: number;
  toolName?: string;
  toolCallId?: string;
  artifact?: Artifact;
  context?: string;
  contextLabel?: string;
}

export interface PendingMessage {
  text: string;
  imageBase64?: string;
  scopeId?: string;
  context?: string;
  contextLabel?: string;
}

export interface InlineContext {
  context: string;
  label?: string;
}

export interface ChatTab {
  id: string;
  name: string;
  messages: ChatMessage[];
  conversationId: string | null;
  isRunning: boolean;
  deepThink: boolean;
  pendingMessage: PendingMessage | null;
  lastTiming: TurnTiming | null;
  scopeId?: string;
  docId?: string;
  // A stored conversation opened at its end: the ordinal before which its
  // older messages are not loaded yet (absent: none left).
  earlier?: number;
}

// The roles the chat views draw; "thinking" notices stay in the tab unseen.
export function isVisibleMessage(m: ChatMessage): boolean {
  return m.role === "user" || m.role === "assistant" || m.role === "tool";
}
