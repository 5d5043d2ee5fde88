#pragma once
// The tools the agent has, in the order the model is told about them. One
// list serves the tool check, the reward verifier and the metrics, so a tool
// added here is known to all of them at once. Header-only so that modules
// which do not link the chat text core can still use it.
#include <algorithm>
#include <array>
#include <string_view>

namespace lumra::chat {

inline constexpr std::array<std::string_view, 42> KNOWN_TOOL_NAMES = {
    "list_directory",      "find_files",          "read_file",             "web_search",
    "read_url",            "create_document",     "edit_document",         "append_to_document",
    "read_document",       "list_documents",      "delete_document",       "embed_chart",
    "embed_diagram",       "embed_spreadsheet",   "create_note",           "generate_chart",
    "generate_diagram",    "create_chart_document", "create_diagram_document", "create_spreadsheet",
    "edit_spreadsheet",    "read_spreadsheet",    "analyze_data",          "ask_user",
    "search_library",      "read_documents",      "parse_data",            "export_pdf",
    "create_presentation", "edit_presentation",   "read_presentation",     "list_presentations",
    "delete_presentation", "embed_presentation",  "session_log_list",      "assign_to_project",
    "session_log_tag",     "search_history_list", "saved_reading_save",    "saved_reading_list",
    "list_scopes",         "list_project_tasks",
};

// Exact, case-sensitive: a call must name the tool as written.
constexpr bool is_known_tool(std::string_view name) {
  return std::find(KNOWN_TOOL_NAMES.begin(), KNOWN_TOOL_NAMES.end(), name) !=
         KNOWN_TOOL_NAMES.end();
}

}  // namespace lumra::chat
