// Named calls for the library records; each sends exactly the argument
// object shown, keys in this order.
import { callBackend } from "./backend";
import type { InvokeOptions } from "./bridge";

const orNull = <T>(v: T | undefined | null): T | null => (v === undefined || v === null ? null : v);

// A save given `expectedUpdatedAt` (the `updated_at` the page last read or
// wrote) is refused when the stored record changed since; the refusal's
// text starts with this.
export const CHANGED_ELSEWHERE = "Changed elsewhere";

export function isChangedElsewhere(error: unknown): boolean {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : "";
  return text.startsWith(CHANGED_ELSEWHERE);
}

export interface SpreadsheetFields {
  title?: string;
  data?: unknown;
  linkedDocId?: string | null;
  linkedDocTitle?: string | null;
}

export interface ResearchHistoryOptions {
  kind?: string | null;
  scopeId?: string | null;
  onlySaved?: boolean | null;
  limit?: number | null;
}

export const api = {
  getNotes: (limit?: number, scopeId?: string | null) => callBackend("get_notes", { limit, scopeId }),
  getNote: (id: string) => callBackend("get_note", { id }),
  createNote: (title: string, content?: string, scopeId?: string | null) =>
    callBackend("create_note", { title, content, scopeId }),
  updateNote: (id: string, title?: string, content?: string, expectedUpdatedAt?: string) =>
    callBackend("update_note", { id, title, content, expectedUpdatedAt }),
  assignNote: (id: string, scopeId?: string | null) => callBackend("assign_note", { id, scopeId }),
  deleteNote: (id: string) => callBackend("delete_note", { id }),
  searchNotes: (query: string) => callBackend("search_notes", { query }),
  toggleNotePin: (id: string) => callBackend("toggle_note_pin", { id }),
  getDocuments: (scopeId?: string | null) => callBackend("get_documents", { scopeId }),
  getDocument: (id: string) => callBackend("get_document", { id }),
  createDocument: (title: string, docType: string, content?: string, scopeId?: string | null) =>
    callBackend("create_document", { title, docType, content, scopeId }),
  updateDocument: (
    id: string,
    title?: string,
    content?: string,
    status?: string,
    metadata?: unknown,
    expectedUpdatedAt?: string,
  ) => callBackend("update_document", { id, title, content, status, metadata, expectedUpdatedAt }),
  deleteDocument: (id: string) => callBackend("delete_document", { id }),
  // `options` lets a caller that writes a large workbook send these same arguments as JSON text it put together.
  updateSpreadsheet: (id: string, fields: SpreadsheetFields, expectedUpdatedAt?: string, options?: InvokeOptions) =>
    callBackend(
      "update_spreadsheet_cmd",
      {
        id,
        title: fields.title,
        data: fields.data,
        linkedDocId: fields.linkedDocId,
        linkedDocTitle: fields.linkedDocTitle,
        expectedUpdatedAt,
      },
      options,
    ),
  getProjects: () => callBackend("get_projects"),
  createProject: (name: string, description: string, domain: string) =>
    callBackend("create_project", { name, description, domain }),
  updateProject: (id: string, name?: string, description?: string, domain?: string, modelContext?: string | null) =>
    callBackend("update_project", { id, name, description, domain, modelContext }),
  deleteProject: (id: string) => callBackend("delete_project", { id }),
  getLibraryItems: () => callBackend("get_library_items"),
  getScopedConversations: (scopeId?: string | null, limit?: number) =>
    callBackend("get_scoped_conversations", { scopeId: orNull(scopeId), limit }),
  getConversationMessages: (conversationId: string) => callBackend("get_conversation_messages", { conversationId }),
  assignConversationToScope: (conversationId: string, scopeId?: string | null) =>
    callBackend("assign_conversation_to_scope", { conversationId, scopeId: orNull(scopeId) }),
  deleteConversation: (conversationId: string) => callBackend("delete_conversation", { conversationId }),
  renameConversation: (conversationId: string, title: string) =>
    callBackend("rename_conversation", { conversationId, title }),
  tagConversation: (conversationId: string, what: string, note?: string) =>
    callBackend("tag_conversation", { conversationId, what, note }),
  getResearchHistory: (options: ResearchHistoryOptions = {}) =>
    callBackend("get_research_history", {
      kind: orNull(options.kind),
      scopeId: orNull(options.scopeId),
      onlySaved: options.onlySaved ?? false,
      limit: options.limit ?? 50,
    }),
  saveResearchEntry: (entryId: string, scopeId?: string | null, tags?: string[]) =>
    callBackend("save_research_entry", { entryId, scopeId: orNull(scopeId), tags }),
  deleteResearchEntry: (entryId: string) => callBackend("delete_research_entry", { entryId }),
  saveImage: (image: { bytesBase64: string; extension: string }) =>
    callBackend("save_image", { bytesBase64: image.bytesBase64, extension: image.extension }),
  readImage: (path: string) => callBackend("read_image", { path }),
  // The text of a file the user picked, from its bytes (no path is needed).
  extractFileText: (bytesBase64: string, fileName: string) =>
    callBackend<{ text: string }>("extract_file_text", { bytesBase64, fileName }),
};
