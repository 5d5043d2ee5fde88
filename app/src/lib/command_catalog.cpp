/*
 * Holds the fixed table that decides which command names exist, how each one runs and which
 * arguments it takes. Dispatcher::invoke looks a name up here first, picks the calling thread or
 * the worker pool from the row's mode, and then checks the row's arguments before any handler
 * runs. CommandTable::set asks the same table, so a handler cannot be registered under a name that
 * has no row. Both the whole table and single entries are handed out as views into one object that
 * is built once and not changed afterwards.
 */
#include "lib/command_catalog.h"

#include <algorithm>

namespace lumra::lib {
namespace {

using enum ArgKind;
// Short names for the two modes, so that a row of the table stays readable. A row marked Now holds
// up the thread that delivers the call until its handler is done, so long work belongs under Task.
constexpr Mode Now = Mode::Now;
constexpr Mode Task = Mode::Task;

// The order of arguments within a row matters, because they are checked from left to right and the
// first failure becomes the answer: voice_save_note called with an empty object complains about
// audioBase64, not transcription. The Opt kinds accept a missing key or null. Json needs its key
// but accepts null as the value, and Record asks only that the key is there. The argument names
// are the exact keys looked up in the payload, so changing one here changes what the page must
// send.
const std::vector<CommandInfo>& catalog() {
  // A static inside the function is built on the first call, and the language makes other threads
  // wait until it is complete. It also avoids depending on the order in which globals of different
  // source files are set up. A new row needs a handler registered under the same name as well;
  // without one the dispatcher answers the call with command_not_found.
  static const std::vector<CommandInfo> table = {
      // Shell commands.
      {"diag_log", Now, {{"entry", Record}}},
      {"diag_read", Now, {{"limit", OptU64}}},
      {"diag_clear", Now, {}},
      {"cancel_chat", Now, {{"tabId", Text}}},
      {"restart_app", Now, {}},
      {"get_app_info", Now, {}},
      {"get_current_version", Now, {}},
      {"save_user_data", Now, {{"data", Json}}},
      {"get_user_data", Now, {}},
      {"get_library_items", Now, {}},
      {"save_library_items", Now, {{"items", Jsons}}},
      {"save_image", Now, {{"bytesBase64", Text}, {"extension", Text}}},
      {"read_image", Now, {{"path", Text}}},
      {"open_webview_url", Now, {{"url", Text}}},
      {"check_for_updates", Task, {}},
      {"dismiss_update", Task, {{"version", Text}}},
      {"get_pending_update", Now, {}},
      {"install_update", Task, {}},
      // Inference runtime commands.
      {"model_startup_status", Now, {}},
      {"is_model_ready", Now, {}},
      {"start_model_download", Task, {{"url", OptText}}},
      {"get_download_progress", Now, {}},
      {"cancel_model_download", Now, {}},
      {"check_model_exists", Now, {}},
      {"delete_model_file", Now, {}},
      {"get_model_info", Now, {}},
      {"voice_transcribe", Task, {{"audioBase64", Text}, {"voiceMode", OptText}}},
      {"voice_get_modes", Now, {}},
      {"voice_save_note", Task,
       {{"audioBase64", Text}, {"transcription", Text}, {"title", OptText}, {"voiceMode", OptText},
        {"projectId", OptText}}},
      // Chat commands.
      {"chat_send", Task,
       {{"message", Text}, {"scopeContext", OptText}, {"tabId", OptText}, {"conversationId", OptText},
        {"deepThink", OptBool}, {"imageBase64", OptText}, {"maxTokens", OptU32}, {"scopeId", OptText},
        {"inlineContext", OptText}, {"systemPrompt", OptText}}},
      {"chat_send_image", Task, {{"message", Text}, {"imagePath", Text}}},
      // Tool commands.
      {"web_search", Task, {{"query", Text}}},
      {"find_files", Task, {{"directory", Text}, {"pattern", OptText}, {"extensions", OptTexts}}},
      {"list_directory", Task, {{"path", Text}}},
      {"read_file", Task, {{"path", Text}, {"maxBytes", OptU64}}},
      {"extract_file_text", Task, {{"bytesBase64", Text}, {"fileName", Text}}},
      {"generate_image", Task, {{"prompt", Text}, {"style", OptText}, {"aspectRatio", OptText}}},
      {"generate_chart_config", Task, {{"description", Text}}},
      {"generate_diagram_code", Task, {{"description", Text}}},
      {"apply_image_edits", Task, {{"imageBase64", Text}, {"operations", Record}}},
      // Library commands, first half.
      {"create_document", Task, {{"title", Text}, {"docType", Text}, {"content", OptText}, {"scopeId", OptText}}},
      {"update_document", Task, {{"id", Text}, {"title", OptText}, {"content", OptText}, {"status", OptText}}},
      {"get_documents", Task, {{"scopeId", OptText}}},
      {"get_document", Task, {{"id", Text}}},
      {"delete_document", Task, {{"id", Text}}},
      {"extract_document", Task, {{"content", Text}, {"ext", Text}}},
      {"create_note", Task, {{"title", Text}, {"content", OptText}, {"scopeId", OptText}}},
      {"update_note", Task, {{"id", Text}, {"title", OptText}, {"content", OptText}}},
      {"get_notes", Task, {{"limit", OptU32}, {"scopeId", OptText}}},
      {"get_note", Task, {{"id", Text}}},
      {"delete_note", Task, {{"id", Text}}},
      {"search_notes", Task, {{"query", Text}}},
      {"toggle_note_pin", Task, {{"id", Text}}},
      {"assign_note", Task, {{"id", Text}, {"scopeId", OptText}}},
      {"create_presentation", Task, {{"title", Text}, {"data", Json}, {"templateId", OptText}, {"scopeId", OptText}}},
      {"update_presentation", Task, {{"id", Text}, {"title", OptText}, {"data", OptJson}}},
      {"get_presentations", Task, {}},
      {"get_presentation", Task, {{"id", Text}}},
      {"delete_presentation", Task, {{"id", Text}}},
      {"create_spreadsheet_cmd", Task, {{"title", Text}, {"data", Json}, {"scopeId", OptText}}},
      {"update_spreadsheet_cmd", Task,
       {{"id", Text}, {"title", OptText}, {"data", OptJson}, {"linkedDocId", OptText}, {"linkedDocTitle", OptText}}},
      {"get_spreadsheets", Task, {{"scopeId", OptText}}},
      {"delete_spreadsheet_cmd", Task, {{"id", Text}}},
      // Library commands, second half.
      {"create_project", Task, {{"name", Text}, {"description", Text}, {"domain", Text}}},
      {"update_project", Task,
       {{"id", Text}, {"name", OptText}, {"description", OptText}, {"domain", OptText}, {"modelContext", OptText}}},
      {"get_projects", Task, {}},
      {"delete_project", Task, {{"id", Text}}},
      {"save_project_tasks", Task, {{"scopeId", Text}, {"tasks", Json}}},
      {"get_project_tasks", Task, {{"scopeId", Text}}},
      {"get_conversations", Task, {{"limit", OptU32}}},
      {"get_scoped_conversations", Task, {{"scopeId", OptText}, {"limit", OptU32}}},
      {"get_conversation_messages", Task, {{"conversationId", Text}}},
      {"get_conversation_window", Task, {{"conversationId", Text}, {"beforeOrdinal", OptU32}, {"limit", OptU32}}},
      {"rename_conversation", Task, {{"conversationId", Text}, {"title", Text}}},
      {"delete_conversation", Task, {{"conversationId", Text}}},
      {"assign_conversation_to_scope", Task, {{"conversationId", Text}, {"scopeId", OptText}}},
      {"save_research_entry", Task, {{"entryId", Text}, {"scopeId", OptText}, {"tags", OptTexts}}},
      {"delete_research_entry", Task, {{"entryId", Text}}},
      {"get_research_history", Task,
       {{"kind", OptText}, {"scopeId", OptText}, {"onlySaved", OptBool}, {"limit", OptU32}}},
      {"submit_feedback", Task,
       {{"prompt", Text}, {"response", Text}, {"rating", Text}, {"scopeDomain", OptText}, {"docType", OptText}}},
      {"get_feedback_stats", Task, {}},
      {"tag_conversation", Task, {{"conversationId", Text}, {"what", Text}, {"note", OptText}}},
      {"get_reward_stats", Task, {}},
      {"get_reward_last", Task, {}},
      {"reward_export_unsynced", Task, {{"limit", OptU32}, {"markSynced", OptBool}}},
      {"get_tool_audit_blocked", Task, {{"limit", OptU32}}},
      {"get_tool_audit_recent", Task, {{"limit", OptU32}}},
      {"get_tool_audit_stats", Task, {}},
      {"kv_get", Task, {{"namespace", Text}, {"key", Text}}},
      {"kv_set", Task, {{"namespace", Text}, {"key", Text}, {"value", Json}}},
      {"get_auto_update", Task, {}},
      {"set_auto_update", Task, {{"enabled", Bool}}},
      {"model_notes_get", Task, {}},
      {"model_notes_set", Task, {{"context", Text}, {"tasks", Jsons}}},
      {"get_storage_info", Task, {}},
      {"get_system_health", Task, {}},
  };
  return table;
}

}  // namespace

// The span refers to the static table and copies nothing, so callers may keep it for the life of
// the process.
std::span<const CommandInfo> command_catalog() { return catalog(); }

// The pointer leads into the static table and stays valid after the call. Dispatcher::invoke
// depends on this: for a Task command it captures the pointer in the job, which may run long after
// invoke has returned.
const CommandInfo* find_command_info(std::string_view name) {
  const auto& table = catalog();
  // A plain search from the top, so if a name were listed twice the first row would win and the
  // second would never be used. Letter case counts: "Chat_Send" does not find chat_send.
  auto it = std::find_if(table.begin(), table.end(), [&](const CommandInfo& c) { return c.name == name; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace lumra::lib
