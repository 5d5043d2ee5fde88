// A stored conversation's rows as chat messages, in their stored order.
import type { ChatMessage } from "./types";

interface StoredRow {
  id?: unknown;
  role?: unknown;
  content?: unknown;
  image_url?: unknown;
  tool_calls_json?: unknown;
  tool_call_id?: unknown;
  created_at?: unknown;
}

const text = (v: unknown): string => (typeof v === "string" ? v : "");

export function mapStoredMessages(rows: unknown, now: number, makeId: () => string): ChatMessage[] {
  if (!Array.isArray(rows)) return [];
  const out: ChatMessage[] = [];
  for (const row of rows as StoredRow[]) {
    if (!row || typeof row !== "object") continue;
    const content = text(row.content);
    const parsed = typeof row.created_at === "string" ? Date.parse(row.created_at) : NaN;
    const base = { id: text(row.id) || makeId(), timestamp: Number.isNaN(parsed) ? now : parsed };
    const callId = text(row.tool_call_id) || undefined;
    if (row.role === "user") {
      if (content) out.push({ ...base, role: "user", content });
      else if (row.image_url) out.push({ ...base, role: "user", content: "(image)" });
    } else if (row.role === "assistant") {
      if (content) out.push({ ...base, role: "assistant", content });
      else if (row.tool_calls_json)
        out.push({ ...base, role: "tool", content: "", toolName: "tool", ...(callId ? { toolCallId: callId } : {}) });
    } else if (row.role === "tool" && content) {
      out.push({ ...base, role: "tool", content, toolName: callId ?? "tool", ...(callId ? { toolCallId: callId } : {}) });
    }
  }
  return out;
}

/** A window of a stored conversation: its rows, and the ordinal to page back from when older ones remain. */
export interface StoredWindow {
  rows: unknown;
  earlier?: number;
}

export function readStoredWindow(answer: unknown): StoredWindow {
  if (!answer || typeof answer !== "object") return { rows: [] };
  const a = answer as { messages?: unknown; has_earlier?: unknown };
  const rows = Array.isArray(a.messages) ? a.messages : [];
  const first = rows[0] as { ordinal?: unknown } | undefined;
  const ordinal = first && typeof first === "object" ? first.ordinal : undefined;
  const earlier = a.has_earlier === true && typeof ordinal === "number" && Number.isInteger(ordinal) && ordinal > 0 ? ordinal : undefined;
  return earlier === undefined ? { rows } : { rows, earlier };
}
