// A project's attachments (links and file paths), as stored in the
// backend's key-value settings. The stored value is outside input, read by
// shape; whatever is stored is kept, since the page saves the whole list
// back: elements it cannot read are written back as they were. The bound is
// applied when adding, where the user can be told.
export interface ScopeAttachment {
  id: string;
  type: "url" | "file";
  name: string;
  value: string;
}

export interface StoredAttachments {
  /** The attachments shown, each as it is stored (unknown keys kept). */
  items: ScopeAttachment[];
  /** Stored elements that are not attachments, written back after the items. */
  unreadable: unknown[];
}

export const ATTACHMENTS_NAMESPACE = "scope_attachments";
export const MAX_ATTACHMENTS = 500;
export const MAX_ATTACHMENT_TEXT = 8192;

export const TOO_MANY_ATTACHMENTS = `A project holds at most ${MAX_ATTACHMENTS} attachments; remove one to add another.`;
export const ATTACHMENT_TOO_LONG = `A link or path longer than ${MAX_ATTACHMENT_TEXT.toLocaleString("en-US")} characters cannot be attached.`;

function isAttachment(v: unknown): v is ScopeAttachment {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return false;
  const a = v as Record<string, unknown>;
  return typeof a.id === "string" && (a.type === "url" || a.type === "file") && typeof a.name === "string" && typeof a.value === "string";
}

export function readAttachments(stored: unknown): StoredAttachments {
  if (!Array.isArray(stored)) return { items: [], unreadable: [] };
  const items: ScopeAttachment[] = [];
  const unreadable: unknown[] = [];
  for (const element of stored) (isAttachment(element) ? items : unreadable).push(element);
  return { items, unreadable };
}

/** What is written for a list: the items, then what could not be read. */
export function storedForm({ items, unreadable }: StoredAttachments): unknown[] {
  return [...items, ...unreadable];
}

export type AddOutcome = { ok: true; items: ScopeAttachment[] } | { ok: false; error: string };

/** The list with the new attachments appended, or why they cannot be. */
export function addAttachments(items: ScopeAttachment[], added: ScopeAttachment[]): AddOutcome {
  if (added.some((a) => a.name.length > MAX_ATTACHMENT_TEXT || a.value.length > MAX_ATTACHMENT_TEXT)) return { ok: false, error: ATTACHMENT_TOO_LONG };
  if (items.length + added.length > MAX_ATTACHMENTS) return { ok: false, error: TOO_MANY_ATTACHMENTS };
  return { ok: true, items: [...items, ...added] };
}

// "example.org" is stored as "https://example.org"; a text already
// beginning with "http" is kept as typed.
export function urlAttachment(text: string, uuid: () => string = () => crypto.randomUUID()): ScopeAttachment | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const url = trimmed.startsWith("http") ? trimmed : `https://${trimmed}`;
  return { id: uuid(), type: "url", name: url, value: url };
}

export function fileAttachment(path: string, uuid: () => string = () => crypto.randomUUID()): ScopeAttachment {
  const parts = path.split("/");
  return { id: uuid(), type: "file", name: parts[parts.length - 1] || "unknown", value: path };
}
