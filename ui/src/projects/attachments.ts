// A project's attachments (links and file paths), as stored in the
// backend's key-value settings. The stored value is outside input: it is
// read by shape and bounded, and anything else reads as no attachments.
export interface ScopeAttachment {
  id: string;
  type: "url" | "file";
  name: string;
  value: string;
}

export const ATTACHMENTS_NAMESPACE = "scope_attachments";
export const MAX_ATTACHMENTS = 500;
export const MAX_ATTACHMENT_TEXT = 8192;

function isAttachment(v: unknown): v is ScopeAttachment {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return false;
  const a = v as Record<string, unknown>;
  const short = (t: unknown) => typeof t === "string" && t.length <= MAX_ATTACHMENT_TEXT;
  return short(a.id) && (a.type === "url" || a.type === "file") && short(a.name) && short(a.value);
}

export function readAttachments(stored: unknown): ScopeAttachment[] {
  if (!Array.isArray(stored)) return [];
  return stored
    .filter(isAttachment)
    .slice(0, MAX_ATTACHMENTS)
    .map((a) => ({ id: a.id, type: a.type, name: a.name, value: a.value }));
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
