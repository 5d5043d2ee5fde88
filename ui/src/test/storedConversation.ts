// A stored conversation served through the fake bridge as the backend
// serves it: the whole list, and windows of the newest rows before an
// ordinal with whether older ones remain.
import type { FakeBridge } from "./fakeBridge";

export interface StoredRow {
  id: string;
  ordinal?: number;
  role: string;
  content: string | null;
  [key: string]: unknown;
}

export function serveConversation(bridge: FakeBridge, rows: readonly StoredRow[]): void {
  const stored = rows.map((r, i) => ({ ...r, ordinal: r.ordinal ?? i }));
  bridge.on("get_conversation_messages", () => stored);
  bridge.on("get_conversation_window", (args) => {
    const before = typeof args.beforeOrdinal === "number" ? args.beforeOrdinal : Infinity;
    const older = stored.filter((r) => r.ordinal < before);
    const limit = typeof args.limit === "number" ? args.limit : older.length;
    const messages = limit >= older.length ? older : older.slice(older.length - limit);
    return { has_earlier: messages.length < older.length, messages };
  });
}
