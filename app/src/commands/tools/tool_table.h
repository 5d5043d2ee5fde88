#pragma once
// Every tool the agent can call, one row each: its name, the function that
// runs it, the library item a success links to, the change event a success
// sends, and its family for the round checks. The names offered to the
// model, the names scrubbed from answers, the executor's dispatch and the
// turn's reactions are all read from these rows. Header-only and free of
// the application state, so the modules below the tools can read the names.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "commands/tools/tool_arms.h"

namespace lumra::tools {

// What the interface's card for a success links to.
enum class ToolItem { none, document, spreadsheet, presentation, note };

// How the round checks and the turn count a call: a web lookup, a look
// into the local workspace, the question handed back to the user, or none
// of these.
enum class ToolFamily { other, web, local_lookup, question };

// The text a tool writes into a document: a new one (or the one open in
// the editor), an existing one, or none.
enum class DocumentText { no_text, creates, writes };

// What the rest of the application knows of a tool. The modules below the
// tools read only these: they can hold no pointer into the tools' code.
struct ToolFacts {
  std::string_view name;
  ToolItem item = ToolItem::none;
  std::string_view item_href = {};     // empty: the editor of the item
  std::string_view change_event = {};  // empty: none
  ToolFamily family = ToolFamily::other;
  bool offered = true;    // told to the model and accepted from it
  bool scrubbed = false;  // its bare name is removed from the visible answer
  DocumentText document_text = DocumentText::no_text;
};

struct ToolRow {
  ToolFacts facts;
  ToolArm run;
};

namespace rows {
inline constexpr std::string_view kDocs = "documents-changed";
inline constexpr std::string_view kNotes = "notes-changed";
using enum ToolItem;
using enum ToolFamily;
using enum DocumentText;
}  // namespace rows

// In the order the model is told about the tools; the two names the model
// is not offered come last.
inline constexpr auto TOOL_TABLE = [] {
  using namespace rows;
  return std::array<ToolRow, 44>{{
      {{.name = "list_directory", .family = local_lookup, .scrubbed = true}, tool_list_directory},
      {{.name = "find_files", .family = local_lookup, .scrubbed = true}, tool_find_files},
      {{.name = "read_file"}, tool_read_file},
      {{.name = "web_search", .family = web}, tool_web_search},
      {{.name = "read_url", .family = web}, tool_read_url},
      {{.name = "create_document", .item = document, .change_event = kDocs, .scrubbed = true,
        .document_text = creates}, tool_create_document},
      {{.name = "edit_document", .item = document, .change_event = kDocs, .scrubbed = true, .document_text = writes},
       tool_edit_document},
      {{.name = "append_to_document", .change_event = kDocs, .scrubbed = true, .document_text = writes},
       tool_append_to_document},
      {{.name = "read_document", .scrubbed = true}, tool_read_document},
      {{.name = "list_documents", .family = local_lookup, .scrubbed = true}, tool_list_documents},
      {{.name = "delete_document", .change_event = kDocs, .scrubbed = true}, tool_delete_document},
      {{.name = "embed_chart", .change_event = kDocs, .scrubbed = true}, tool_embed_chart},
      {{.name = "embed_diagram", .change_event = kDocs, .scrubbed = true}, tool_embed_diagram},
      {{.name = "embed_spreadsheet", .change_event = kDocs, .scrubbed = true}, tool_embed_spreadsheet},
      {{.name = "create_note", .item = note, .item_href = "/notes", .change_event = kNotes, .scrubbed = true},
       tool_create_note},
      {{.name = "generate_chart", .scrubbed = true}, tool_generate_chart},
      {{.name = "generate_diagram", .scrubbed = true}, tool_generate_diagram},
      {{.name = "create_chart_document", .item = document, .change_event = kDocs, .scrubbed = true},
       tool_create_chart_document},
      {{.name = "create_diagram_document", .item = document, .change_event = kDocs, .scrubbed = true},
       tool_create_diagram_document},
      {{.name = "create_spreadsheet", .item = spreadsheet, .item_href = "/tables", .scrubbed = true},
       tool_create_spreadsheet},
      {{.name = "edit_spreadsheet", .scrubbed = true}, tool_edit_spreadsheet},
      {{.name = "read_spreadsheet"}, tool_read_spreadsheet},
      {{.name = "analyze_data", .scrubbed = true}, tool_analyze_data},
      {{.name = "ask_user", .family = question, .scrubbed = true}, tool_ask_user},
      {{.name = "search_library", .family = local_lookup}, tool_search_library},
      {{.name = "read_documents", .scrubbed = true}, tool_read_documents},
      {{.name = "parse_data", .scrubbed = true}, tool_parse_data},
      {{.name = "export_pdf", .scrubbed = true}, tool_export_pdf},
      {{.name = "create_presentation", .item = presentation, .item_href = "/documents", .change_event = kDocs,
        .scrubbed = true}, tool_create_presentation},
      {{.name = "edit_presentation", .change_event = kDocs, .scrubbed = true}, tool_edit_presentation},
      {{.name = "read_presentation"}, tool_read_presentation},
      {{.name = "list_presentations", .scrubbed = true}, tool_list_presentations},
      {{.name = "delete_presentation", .change_event = kDocs, .scrubbed = true}, tool_delete_presentation},
      {{.name = "embed_presentation", .scrubbed = true}, tool_embed_presentation},
      {{.name = "session_log_list"}, tool_session_log_list},
      {{.name = "assign_to_project"}, tool_assign_to_project},
      {{.name = "session_log_tag"}, tool_session_log_tag},
      {{.name = "search_history_list"}, tool_search_history_list},
      {{.name = "saved_reading_save"}, tool_saved_reading_save},
      {{.name = "saved_reading_list"}, tool_saved_reading_list},
      {{.name = "list_scopes", .family = local_lookup, .scrubbed = true}, tool_list_scopes},
      {{.name = "list_project_tasks", .scrubbed = true}, tool_list_project_tasks},
      // create_note under its older name, for the executor only.
      {{.name = "write_note", .item = note, .item_href = "/notes", .offered = false}, tool_create_note},
      // Only answers that it is not there; the turn refuses it before.
      {{.name = "write_file", .offered = false}, tool_refuse_write_file},
  }};
}();

inline constexpr auto TOOL_FACTS = [] {
  std::array<ToolFacts, TOOL_TABLE.size()> facts{};
  for (std::size_t i = 0; i < TOOL_TABLE.size(); ++i) facts[i] = TOOL_TABLE[i].facts;
  return facts;
}();

// The row of `name`, matched exactly; null for a name no tool has. For the
// executor only: the modules below it use tool_facts.
inline const ToolRow* find_tool(std::string_view name) {
  for (const ToolRow& row : TOOL_TABLE)
    if (row.facts.name == name) return &row;
  return nullptr;
}

constexpr const ToolFacts* tool_facts(std::string_view name) {
  for (const ToolFacts& facts : TOOL_FACTS)
    if (facts.name == name) return &facts;
  return nullptr;
}

// The names of the rows that have `flag` set, in table order.
template <std::size_t N>
constexpr std::array<std::string_view, N> tool_names_where(bool ToolFacts::*flag) {
  std::array<std::string_view, N> names{};
  std::size_t n = 0;
  for (const ToolFacts& facts : TOOL_FACTS)
    if (facts.*flag && n < N) names[n++] = facts.name;
  return names;
}

constexpr std::size_t count_tools_where(bool ToolFacts::*flag) {
  return static_cast<std::size_t>(
      std::count_if(TOOL_FACTS.begin(), TOOL_FACTS.end(), [flag](const ToolFacts& facts) { return facts.*flag; }));
}

constexpr bool tool_in_family(std::string_view name, ToolFamily family) {
  const ToolFacts* facts = tool_facts(name);
  return facts && facts->family == family;
}

}  // namespace lumra::tools
