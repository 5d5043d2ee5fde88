// The backend's commands and their arguments, written from its command
// catalogue by `scripts/write_commands_ts.sh`; do not edit by hand (a
// backend test fails while this file differs from the catalogue).

export interface CommandArgs {
  diag_log: { entry: Record<string, unknown> };
  diag_read: { limit?: number | null };
  diag_clear: Record<string, never>;
  cancel_chat: { tabId: string };
  restart_app: Record<string, never>;
  get_app_info: Record<string, never>;
  get_current_version: Record<string, never>;
  save_user_data: { data: unknown };
  get_user_data: Record<string, never>;
  get_library_items: Record<string, never>;
  save_library_items: { items: unknown[] };
  save_image: { bytesBase64: string; extension: string };
  read_image: { path: string };
  open_webview_url: { url: string };
  check_for_updates: Record<string, never>;
  dismiss_update: { version: string };
  get_pending_update: Record<string, never>;
  install_update: Record<string, never>;
  model_startup_status: Record<string, never>;
  is_model_ready: Record<string, never>;
  start_model_download: { url?: string | null };
  get_download_progress: Record<string, never>;
  cancel_model_download: Record<string, never>;
  check_model_exists: Record<string, never>;
  delete_model_file: Record<string, never>;
  get_model_info: Record<string, never>;
  voice_transcribe: { audioBase64: string; voiceMode?: string | null };
  voice_get_modes: Record<string, never>;
  voice_save_note: { audioBase64: string; transcription: string; title?: string | null; voiceMode?: string | null; projectId?: string | null };
  chat_send: { message: string; scopeContext?: string | null; tabId?: string | null; conversationId?: string | null; deepThink?: boolean | null; imageBase64?: string | null; maxTokens?: number | null; scopeId?: string | null; inlineContext?: string | null; systemPrompt?: string | null };
  chat_send_image: { message: string; imagePath: string };
  web_search: { query: string };
  find_files: { directory: string; pattern?: string | null; extensions?: string[] | null };
  list_directory: { path: string };
  read_file: { path: string; maxBytes?: number | null };
  extract_file_text: { bytesBase64: string; fileName: string };
  generate_image: { prompt: string; style?: string | null; aspectRatio?: string | null };
  generate_chart_config: { description: string };
  generate_diagram_code: { description: string };
  apply_image_edits: { imageBase64: string; operations: Record<string, unknown> };
  create_document: { title: string; docType: string; content?: string | null; scopeId?: string | null };
  update_document: { id: string; title?: string | null; content?: string | null; status?: string | null; expectedUpdatedAt?: string | null };
  get_documents: { scopeId?: string | null };
  get_document: { id: string };
  delete_document: { id: string };
  extract_document: { content: string; ext: string };
  create_note: { title: string; content?: string | null; scopeId?: string | null };
  update_note: { id: string; title?: string | null; content?: string | null; expectedUpdatedAt?: string | null };
  get_notes: { limit?: number | null; scopeId?: string | null };
  get_note: { id: string };
  delete_note: { id: string };
  search_notes: { query: string };
  toggle_note_pin: { id: string };
  assign_note: { id: string; scopeId?: string | null };
  create_presentation: { title: string; data: unknown; templateId?: string | null; scopeId?: string | null };
  update_presentation: { id: string; title?: string | null; data?: unknown | null };
  get_presentations: Record<string, never>;
  get_presentation: { id: string };
  delete_presentation: { id: string };
  create_spreadsheet_cmd: { title: string; data: unknown; scopeId?: string | null };
  update_spreadsheet_cmd: { id: string; title?: string | null; data?: unknown | null; linkedDocId?: string | null; linkedDocTitle?: string | null; expectedUpdatedAt?: string | null; cellChanges?: unknown | null };
  get_spreadsheets: { scopeId?: string | null; dataAsText?: boolean | null };
  delete_spreadsheet_cmd: { id: string };
  create_project: { name: string; description: string; domain: string };
  update_project: { id: string; name?: string | null; description?: string | null; domain?: string | null; modelContext?: string | null };
  get_projects: Record<string, never>;
  delete_project: { id: string };
  save_project_tasks: { scopeId: string; tasks: unknown };
  get_project_tasks: { scopeId: string };
  get_conversations: { limit?: number | null };
  get_scoped_conversations: { scopeId?: string | null; limit?: number | null };
  get_conversation_messages: { conversationId: string };
  get_conversation_window: { conversationId: string; beforeOrdinal?: number | null; limit?: number | null };
  rename_conversation: { conversationId: string; title: string };
  delete_conversation: { conversationId: string };
  assign_conversation_to_scope: { conversationId: string; scopeId?: string | null };
  save_research_entry: { entryId: string; scopeId?: string | null; tags?: string[] | null };
  delete_research_entry: { entryId: string };
  get_research_history: { kind?: string | null; scopeId?: string | null; onlySaved?: boolean | null; limit?: number | null };
  submit_feedback: { prompt: string; response: string; rating: string; scopeDomain?: string | null; docType?: string | null };
  get_feedback_stats: Record<string, never>;
  tag_conversation: { conversationId: string; what: string; note?: string | null };
  get_reward_stats: Record<string, never>;
  get_reward_last: Record<string, never>;
  reward_export_unsynced: { limit?: number | null; markSynced?: boolean | null };
  get_tool_audit_blocked: { limit?: number | null };
  get_tool_audit_recent: { limit?: number | null };
  get_tool_audit_stats: Record<string, never>;
  kv_get: { namespace: string; key: string };
  kv_set: { namespace: string; key: string; value: unknown };
  get_auto_update: Record<string, never>;
  set_auto_update: { enabled: boolean };
  model_notes_get: Record<string, never>;
  model_notes_set: { context: string; tasks: unknown[] };
  get_storage_info: Record<string, never>;
  get_system_health: Record<string, never>;
}

export type CommandName = keyof CommandArgs;

// Task commands run on the backend's worker pool and may finish in any
// order; the others are answered one at a time.
export const COMMAND_MODES: { readonly [name in CommandName]: "now" | "task" } = {
  diag_log: "now",
  diag_read: "now",
  diag_clear: "now",
  cancel_chat: "now",
  restart_app: "now",
  get_app_info: "now",
  get_current_version: "now",
  save_user_data: "now",
  get_user_data: "now",
  get_library_items: "now",
  save_library_items: "now",
  save_image: "now",
  read_image: "now",
  open_webview_url: "now",
  check_for_updates: "task",
  dismiss_update: "task",
  get_pending_update: "now",
  install_update: "task",
  model_startup_status: "now",
  is_model_ready: "now",
  start_model_download: "task",
  get_download_progress: "now",
  cancel_model_download: "now",
  check_model_exists: "now",
  delete_model_file: "now",
  get_model_info: "now",
  voice_transcribe: "task",
  voice_get_modes: "now",
  voice_save_note: "task",
  chat_send: "task",
  chat_send_image: "task",
  web_search: "task",
  find_files: "task",
  list_directory: "task",
  read_file: "task",
  extract_file_text: "task",
  generate_image: "task",
  generate_chart_config: "task",
  generate_diagram_code: "task",
  apply_image_edits: "task",
  create_document: "task",
  update_document: "task",
  get_documents: "task",
  get_document: "task",
  delete_document: "task",
  extract_document: "task",
  create_note: "task",
  update_note: "task",
  get_notes: "task",
  get_note: "task",
  delete_note: "task",
  search_notes: "task",
  toggle_note_pin: "task",
  assign_note: "task",
  create_presentation: "task",
  update_presentation: "task",
  get_presentations: "task",
  get_presentation: "task",
  delete_presentation: "task",
  create_spreadsheet_cmd: "task",
  update_spreadsheet_cmd: "task",
  get_spreadsheets: "task",
  delete_spreadsheet_cmd: "task",
  create_project: "task",
  update_project: "task",
  get_projects: "task",
  delete_project: "task",
  save_project_tasks: "task",
  get_project_tasks: "task",
  get_conversations: "task",
  get_scoped_conversations: "task",
  get_conversation_messages: "task",
  get_conversation_window: "task",
  rename_conversation: "task",
  delete_conversation: "task",
  assign_conversation_to_scope: "task",
  save_research_entry: "task",
  delete_research_entry: "task",
  get_research_history: "task",
  submit_feedback: "task",
  get_feedback_stats: "task",
  tag_conversation: "task",
  get_reward_stats: "task",
  get_reward_last: "task",
  reward_export_unsynced: "task",
  get_tool_audit_blocked: "task",
  get_tool_audit_recent: "task",
  get_tool_audit_stats: "task",
  kv_get: "task",
  kv_set: "task",
  get_auto_update: "task",
  set_auto_update: "task",
  model_notes_get: "task",
  model_notes_set: "task",
  get_storage_info: "task",
  get_system_health: "task",
};
