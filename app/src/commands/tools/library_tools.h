#pragma once
// The tool arms over the user's library and the tools that answer without
// waiting on anything: one function per tool, each reading its own
// arguments and answering its result text.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/tools/execute_tool.h"

namespace lumra::tools {

using Json = nlohmann::json;

// Documents.
std::string tool_create_document(const Json& args, const ToolContext& context);
std::string tool_edit_document(const Json& args, const ToolContext& context);
std::string tool_append_to_document(const Json& args, const ToolContext& context);
std::string tool_delete_document(const Json& args, const ToolContext& context);
std::string tool_read_document(const Json& args, const ToolContext& context);
std::string tool_read_documents(const Json& args, const ToolContext& context);
std::string tool_list_documents(const Json& args, const ToolContext& context);

// Blocks embedded into a document.
std::string tool_embed_chart(const Json& args, const ToolContext& context);
std::string tool_embed_diagram(const Json& args, const ToolContext& context);
std::string tool_embed_spreadsheet(const Json& args, const ToolContext& context);
std::string tool_embed_presentation(const Json& args, const ToolContext& context);

// Notes and the library search.
std::string tool_create_note(const Json& args, const ToolContext& context);
std::string tool_search_library(const Json& args, const ToolContext& context);

// Spreadsheets and data.
std::string tool_create_spreadsheet(const Json& args, const ToolContext& context);
std::string tool_edit_spreadsheet(const Json& args, const ToolContext& context);
std::string tool_read_spreadsheet(const Json& args, const ToolContext& context);
std::string tool_analyze_data(const Json& args, const ToolContext& context);
std::string tool_parse_data(const Json& args, const ToolContext& context);

// Presentations.
std::string tool_create_presentation(const Json& args, const ToolContext& context);
std::string tool_edit_presentation(const Json& args, const ToolContext& context);
std::string tool_read_presentation(const Json& args, const ToolContext& context);
std::string tool_list_presentations(const Json& args, const ToolContext& context);
std::string tool_delete_presentation(const Json& args, const ToolContext& context);

// Projects, sessions, research history and the question to the user.
std::string tool_list_scopes(const Json& args, const ToolContext& context);
std::string tool_list_project_tasks(const Json& args, const ToolContext& context);
std::string tool_session_log_list(const Json& args, const ToolContext& context);
std::string tool_assign_to_project(const Json& args, const ToolContext& context);
std::string tool_session_log_tag(const Json& args, const ToolContext& context);
std::string tool_search_history_list(const Json& args, const ToolContext& context);
std::string tool_saved_reading_save(const Json& args, const ToolContext& context);
std::string tool_saved_reading_list(const Json& args, const ToolContext& context);
std::string tool_ask_user(const Json& args, const ToolContext& context);

// Chart and diagram documents, and the diagram card.
std::string tool_create_chart_document(const Json& args, const ToolContext& context);
std::string tool_create_diagram_document(const Json& args, const ToolContext& context);
std::string tool_generate_diagram(const Json& args, const ToolContext& context);

// PDF export into the data folder's `exports`.
std::string tool_export_pdf(const Json& args, const ToolContext& context);

// Shared by the arms.
std::chrono::system_clock::time_point tool_now(const ToolContext& context);
// Tells the editor that a document changed; called while the store slot is
// held, and never waits on the interface.
void emit_doc_updated(const ToolContext& context, const std::string& doc_id);

inline constexpr const char* kStoreUnavailable = "Error: local store unavailable";

}  // namespace lumra::tools
