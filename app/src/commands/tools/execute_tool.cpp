#include "commands/tools/execute_tool.h"

#include <exception>
#include <map>

#include "commands/tools/file_web_chart_tools.h"
#include "commands/tools/library_tools.h"

namespace lumra::tools {
namespace {

using Arm = std::string (*)(const Json&, const ToolContext&);

std::string refuse_write_file(const Json&, const ToolContext&) {
  return "write_file is not available. Use create_document or create_note instead.";
}

// Every tool by its exact name. write_note is create_note under another
// name; write_file only answers its refusal.
const std::map<std::string, Arm, std::less<>>& tool_table() {
  static const std::map<std::string, Arm, std::less<>> table = {
      {"list_directory", tool_list_directory},
      {"find_files", tool_find_files},
      {"read_file", tool_read_file},
      {"web_search", tool_web_search},
      {"read_url", tool_read_url},
      {"create_document", tool_create_document},
      {"edit_document", tool_edit_document},
      {"append_to_document", tool_append_to_document},
      {"delete_document", tool_delete_document},
      {"read_document", tool_read_document},
      {"read_documents", tool_read_documents},
      {"list_documents", tool_list_documents},
      {"embed_chart", tool_embed_chart},
      {"embed_diagram", tool_embed_diagram},
      {"embed_spreadsheet", tool_embed_spreadsheet},
      {"embed_presentation", tool_embed_presentation},
      {"create_note", tool_create_note},
      {"write_note", tool_create_note},
      {"search_library", tool_search_library},
      {"create_spreadsheet", tool_create_spreadsheet},
      {"edit_spreadsheet", tool_edit_spreadsheet},
      {"read_spreadsheet", tool_read_spreadsheet},
      {"analyze_data", tool_analyze_data},
      {"parse_data", tool_parse_data},
      {"create_presentation", tool_create_presentation},
      {"edit_presentation", tool_edit_presentation},
      {"read_presentation", tool_read_presentation},
      {"list_presentations", tool_list_presentations},
      {"delete_presentation", tool_delete_presentation},
      {"list_scopes", tool_list_scopes},
      {"list_project_tasks", tool_list_project_tasks},
      {"session_log_list", tool_session_log_list},
      {"assign_to_project", tool_assign_to_project},
      {"session_log_tag", tool_session_log_tag},
      {"search_history_list", tool_search_history_list},
      {"saved_reading_save", tool_saved_reading_save},
      {"saved_reading_list", tool_saved_reading_list},
      {"ask_user", tool_ask_user},
      {"generate_chart", tool_generate_chart},
      {"generate_diagram", tool_generate_diagram},
      {"create_chart_document", tool_create_chart_document},
      {"create_diagram_document", tool_create_diagram_document},
      {"export_pdf", tool_export_pdf},
      {"write_file", refuse_write_file},
  };
  return table;
}

}  // namespace

std::chrono::system_clock::time_point tool_now(const ToolContext& context) {
  return context.now ? context.now() : std::chrono::system_clock::now();
}

void emit_doc_updated(const ToolContext& context, const std::string& doc_id) {
  if (context.events) context.events->emit("doc-updated", {{"doc_id", doc_id}});
}

std::string execute_tool(std::string_view name, const nlohmann::json& args, const ToolContext& context) {
  const auto& table = tool_table();
  auto arm = table.find(name);
  if (arm == table.end()) return "Unknown tool action: " + std::string(name);
  try {
    return arm->second(args, context);
  } catch (const std::exception& e) {
    // The turn goes on whatever a tool meets: the model reads the failure.
    return "Error: " + std::string(e.what());
  }
}

}  // namespace lumra::tools
