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

struct ToolRow {
  std::string_view name;
  ToolArm run;
  ToolItem item = ToolItem::none;
  std::string_view item_href;     // empty: the editor of the item
  std::string_view change_event;  // empty: none
  ToolFamily family = ToolFamily::other;
  bool offered = true;    // told to the model and accepted from it
  bool scrubbed = false;  // its bare name is removed from the visible answer
  DocumentText document_text = DocumentText::no_text;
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
      {"list_directory", tool_list_directory, none, "", "", local_lookup, true, true, no_text},
      {"find_files", tool_find_files, none, "", "", local_lookup, true, true, no_text},
      {"read_file", tool_read_file, none, "", "", other, true, false, no_text},
      {"web_search", tool_web_search, none, "", "", web, true, false, no_text},
      {"read_url", tool_read_url, none, "", "", web, true, false, no_text},
      {"create_document", tool_create_document, document, "", kDocs, other, true, true, creates},
      {"edit_document", tool_edit_document, document, "", kDocs, other, true, true, writes},
      {"append_to_document", tool_append_to_document, none, "", kDocs, other, true, true, writes},
      {"read_document", tool_read_document, none, "", "", other, true, true, no_text},
      {"list_documents", tool_list_documents, none, "", "", local_lookup, true, true, no_text},
      {"delete_document", tool_delete_document, none, "", kDocs, other, true, true, no_text},
      {"embed_chart", tool_embed_chart, none, "", kDocs, other, true, true, no_text},
      {"embed_diagram", tool_embed_diagram, none, "", kDocs, other, true, true, no_text},
      {"embed_spreadsheet", tool_embed_spreadsheet, none, "", kDocs, other, true, true, no_text},
      {"create_note", tool_create_note, note, "/notes", kNotes, other, true, true, no_text},
      {"generate_chart", tool_generate_chart, none, "", "", other, true, true, no_text},
      {"generate_diagram", tool_generate_diagram, none, "", "", other, true, true, no_text},
      {"create_chart_document", tool_create_chart_document, document, "", kDocs, other, true, true, no_text},
      {"create_diagram_document", tool_create_diagram_document, document, "", kDocs, other, true, true, no_text},
      {"create_spreadsheet", tool_create_spreadsheet, spreadsheet, "/tables", "", other, true, true, no_text},
      {"edit_spreadsheet", tool_edit_spreadsheet, none, "", "", other, true, true, no_text},
      {"read_spreadsheet", tool_read_spreadsheet, none, "", "", other, true, false, no_text},
      {"analyze_data", tool_analyze_data, none, "", "", other, true, true, no_text},
      {"ask_user", tool_ask_user, none, "", "", question, true, true, no_text},
      {"search_library", tool_search_library, none, "", "", local_lookup, true, false, no_text},
      {"read_documents", tool_read_documents, none, "", "", other, true, true, no_text},
      {"parse_data", tool_parse_data, none, "", "", other, true, true, no_text},
      {"export_pdf", tool_export_pdf, none, "", "", other, true, true, no_text},
      {"create_presentation", tool_create_presentation, presentation, "/documents", kDocs, other, true, true, no_text},
      {"edit_presentation", tool_edit_presentation, none, "", kDocs, other, true, true, no_text},
      {"read_presentation", tool_read_presentation, none, "", "", other, true, false, no_text},
      {"list_presentations", tool_list_presentations, none, "", "", other, true, true, no_text},
      {"delete_presentation", tool_delete_presentation, none, "", kDocs, other, true, true, no_text},
      {"embed_presentation", tool_embed_presentation, none, "", "", other, true, true, no_text},
      {"session_log_list", tool_session_log_list, none, "", "", other, true, false, no_text},
      {"assign_to_project", tool_assign_to_project, none, "", "", other, true, false, no_text},
      {"session_log_tag", tool_session_log_tag, none, "", "", other, true, false, no_text},
      {"search_history_list", tool_search_history_list, none, "", "", other, true, false, no_text},
      {"saved_reading_save", tool_saved_reading_save, none, "", "", other, true, false, no_text},
      {"saved_reading_list", tool_saved_reading_list, none, "", "", other, true, false, no_text},
      {"list_scopes", tool_list_scopes, none, "", "", local_lookup, true, true, no_text},
      {"list_project_tasks", tool_list_project_tasks, none, "", "", other, true, true, no_text},
      // create_note under its older name, for the executor only.
      {"write_note", tool_create_note, note, "/notes", "", other, false, false, no_text},
      // Only answers that it is not there; the turn refuses it before.
      {"write_file", tool_refuse_write_file, none, "", "", other, false, false, no_text},
  }};
}();

// A row without the function that runs it. The modules below the tools
// read these: they can hold no pointer into the tools' own code.
struct ToolFacts {
  std::string_view name;
  ToolItem item = ToolItem::none;
  std::string_view item_href;
  std::string_view change_event;
  ToolFamily family = ToolFamily::other;
  bool offered = true;
  bool scrubbed = false;
  DocumentText document_text = DocumentText::no_text;
};

inline constexpr auto TOOL_FACTS = [] {
  std::array<ToolFacts, TOOL_TABLE.size()> facts{};
  for (std::size_t i = 0; i < TOOL_TABLE.size(); ++i) {
    const ToolRow& r = TOOL_TABLE[i];
    facts[i] = {r.name, r.item, r.item_href, r.change_event, r.family, r.offered, r.scrubbed, r.document_text};
  }
  return facts;
}();

// The row of `name`, matched exactly; null for a name no tool has. For the
// executor only: the modules below it use tool_facts.
inline const ToolRow* find_tool(std::string_view name) {
  for (const ToolRow& row : TOOL_TABLE)
    if (row.name == name) return &row;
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
