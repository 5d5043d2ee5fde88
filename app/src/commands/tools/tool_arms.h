#pragma once
// The functions that run the tools, one per tool, each reading its own
// arguments. Declared apart from their modules so the tool table can name
// them without pulling in the application state.
#include <nlohmann/json_fwd.hpp>

#include "commands/tools/tool_outcome.h"

namespace lumra::tools {

struct ToolContext;
using ToolArm = ToolOutcome (*)(const nlohmann::json& args, const ToolContext& context);

// Local files, the web and chart drawing.
ToolOutcome tool_list_directory(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_find_files(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_read_file(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_web_search(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_read_url(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_generate_chart(const nlohmann::json& args, const ToolContext& context);

// Documents.
ToolOutcome tool_create_document(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_edit_document(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_append_to_document(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_delete_document(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_read_document(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_read_documents(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_list_documents(const nlohmann::json& args, const ToolContext& context);

// Blocks embedded into a document.
ToolOutcome tool_embed_chart(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_embed_diagram(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_embed_spreadsheet(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_embed_presentation(const nlohmann::json& args, const ToolContext& context);

// Notes and the library search.
ToolOutcome tool_create_note(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_search_library(const nlohmann::json& args, const ToolContext& context);

// Spreadsheets and data.
ToolOutcome tool_create_spreadsheet(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_edit_spreadsheet(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_read_spreadsheet(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_analyze_data(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_parse_data(const nlohmann::json& args, const ToolContext& context);

// Presentations.
ToolOutcome tool_create_presentation(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_edit_presentation(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_read_presentation(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_list_presentations(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_delete_presentation(const nlohmann::json& args, const ToolContext& context);

// Projects, sessions, research history and the question to the user.
ToolOutcome tool_list_scopes(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_list_project_tasks(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_session_log_list(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_assign_to_project(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_session_log_tag(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_search_history_list(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_saved_reading_save(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_saved_reading_list(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_ask_user(const nlohmann::json& args, const ToolContext& context);

// Chart and diagram documents, and the diagram card.
ToolOutcome tool_create_chart_document(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_create_diagram_document(const nlohmann::json& args, const ToolContext& context);
ToolOutcome tool_generate_diagram(const nlohmann::json& args, const ToolContext& context);

// PDF export into the data folder's `exports`.
ToolOutcome tool_export_pdf(const nlohmann::json& args, const ToolContext& context);

// write_file only answers that it is not there.
ToolOutcome tool_refuse_write_file(const nlohmann::json& args, const ToolContext& context);

}  // namespace lumra::tools
