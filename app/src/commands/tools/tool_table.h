#pragma once
// Every tool the agent can call, one row each: its name, the function that
// runs it, the library item a success links to, the change event a success
// sends, its family for the round checks, and the texts that teach it to
// the model. The names offered to the model, the names scrubbed from
// answers, the prompts' tool lists, the executor's dispatch and the turn's
// reactions are all read from these rows. Header-only and free of the
// application state, so the modules below the tools can read the names.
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
  // A look around the workspace: small talk answered with only these is
  // corrected.
  bool probe = false;
  // How the model is taught the tool: its call in the main prompt's tool
  // schema (empty: not listed there) with a rule said after it, and its
  // line in the older prompt's list (empty: not listed there).
  std::string_view schema_call = {};
  std::string_view schema_rule = {};
  std::string_view legacy_listing = {};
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

// In the order the tools are offered (the order the model is told the
// names when it calls one that does not exist); each prompt lists its
// entries in an order of its own. The two names the model is not offered
// come last.
inline constexpr auto TOOL_TABLE = [] {
  using namespace rows;
  return std::to_array<ToolRow>({
      {{.name = "list_directory", .family = local_lookup, .scrubbed = true, .probe = true,
        .schema_call = R"T({"name": "list_directory", "arguments": {"path": "/absolute/path"}})T",
        .legacy_listing = R"T({"name": "list_directory", "arguments": {"path": "/absolute/path"}})T"}, tool_list_directory},
      {{.name = "find_files", .family = local_lookup, .scrubbed = true, .probe = true,
        .schema_call = R"T({"name": "find_files", "arguments": {"directory": "/absolute/path", "pattern": "*.ext"}})T",
        .legacy_listing = R"T({"name": "find_files", "arguments": {"directory": "/absolute/path", "pattern": "*.ext"}})T"}, tool_find_files},
      {{.name = "read_file", .probe = true,
        .schema_call = R"T({"name": "read_file", "arguments": {"path": "/absolute/path/to/file"}})T",
        .legacy_listing = R"T({"name": "read_file", "arguments": {"path": "/absolute/path/to/file"}})T"}, tool_read_file},
      {{.name = "web_search", .family = web,
        .schema_call = R"T({"name": "web_search", "arguments": {"query": "concise terms under 120 chars"}})T",
        .legacy_listing = R"T({"name": "web_search", "arguments": {"query": "concise search terms, keep under 120 chars"}} (for up-to-date information not in your training data))T"}, tool_web_search},
      {{.name = "read_url", .family = web,
        .schema_call = R"T({"name": "read_url", "arguments": {"url": "https://..."}})T",
        .legacy_listing = R"T({"name": "read_url", "arguments": {"url": "https://..."}} (fetch and read the readable text of a web page; use URLs from web_search results to pull data and verify facts))T"}, tool_read_url},
      {{.name = "create_document", .item = document, .change_event = kDocs, .scrubbed = true,
        .document_text = creates,
        .schema_call = R"T({"name": "create_document", "arguments": {"title": "...", "format": "document", "content": "HTML content — use <h1>/<h2> headings, <p> paragraphs, <ul>/<li> lists, <strong> bold. This is the DEFAULT format. Documents are multi-page: a top-level heading starts a new page."}})T",
        .legacy_listing = R"T({"name": "create_document", "arguments": {"title": "...", "format": "document", "content": "HTML content — use <h1>/<h2> headings, <p> paragraphs, <ul>/<li> lists, <strong> bold. This is the DEFAULT format."}} (the app's document format is "document" (HTML); only pass "markdown" if the user explicitly asks for a raw markdown file))T"}, tool_create_document},
      {{.name = "edit_document", .item = document, .change_event = kDocs, .scrubbed = true, .document_text = writes,
        .schema_call = R"T({"name": "edit_document", "arguments": {"document_id": "...", "title": "new", "content": "new full HTML content", "status": "draft|final"}})T",
        .legacy_listing = R"T({"name": "edit_document", "arguments": {"document_id": "...", "title": "new title", "content": "new full HTML content", "status": "draft|final"}})T"},
       tool_edit_document},
      {{.name = "append_to_document", .change_event = kDocs, .scrubbed = true, .document_text = writes,
        .schema_call = R"T({"name": "append_to_document", "arguments": {"document_id": "...", "content": "Section content (HTML or markdown)", "new_page": false, "position": "end|beginning"}} (documents are MULTI-PAGE. Pass new_page: true to add "content" on its OWN page — use this when the user asks to turn content into separate pages/sections of the CURRENT document. Append to the document_id you were given or the one in the inline context; do NOT create a separate document just to hold a section. Use edit_document only to replace the entire document body.))T",
        .legacy_listing = R"T({"name": "append_to_document", "arguments": {"document_id": "...", "content": "Section content to add (HTML or markdown)", "new_page": false, "position": "end|beginning"}} (documents are MULTI-PAGE. Pass new_page: true to start "content" on a NEW page — e.g. when turning a section into its own page of the CURRENT document. Use append_to_document to grow the existing document, NOT create_document))T"},
       tool_append_to_document},
      {{.name = "read_document", .scrubbed = true, .probe = true,
        .schema_call = R"T({"name": "read_document", "arguments": {"document_id": "..."}})T",
        .legacy_listing = R"T({"name": "read_document", "arguments": {"document_id": "..."}})T"}, tool_read_document},
      {{.name = "list_documents", .family = local_lookup, .scrubbed = true, .probe = true,
        .schema_call = R"T({"name": "list_documents", "arguments": {"scope_id": ""}})T",
        .legacy_listing = R"T({"name": "list_documents", "arguments": {}})T"}, tool_list_documents},
      {{.name = "delete_document", .change_event = kDocs, .scrubbed = true,
        .schema_call = R"T({"name": "delete_document", "arguments": {"document_id": "..."}})T",
        .legacy_listing = R"T({"name": "delete_document", "arguments": {"document_id": "..."}})T"}, tool_delete_document},
      {{.name = "embed_chart", .change_event = kDocs, .scrubbed = true,
        .schema_call = R"T({"name": "embed_chart", "arguments": {"document_id": "...", "chart_type": "bar|line|pie|scatter|area", "title": "...", "labels": "A,B,C", "values": "10,20,30"}})T",
        .legacy_listing = R"T({"name": "embed_chart", "arguments": {"document_id": "...", "chart_type": "bar|line|pie|scatter|area", "title": "...", "labels": "A,B,C", "values": "10,20,30"}})T"}, tool_embed_chart},
      {{.name = "embed_diagram", .change_event = kDocs, .scrubbed = true,
        .schema_call = R"T({"name": "embed_diagram", "arguments": {"document_id": "...", "diagram_type": "flowchart|sequence|er|gantt", "title": "...", "content": "..."}})T",
        .legacy_listing = R"T({"name": "embed_diagram", "arguments": {"document_id": "...", "diagram_type": "flowchart|sequence|er|gantt", "title": "...", "content": "graph TD\n  A-->B"}})T"}, tool_embed_diagram},
      {{.name = "embed_spreadsheet", .change_event = kDocs, .scrubbed = true,
        .schema_call = R"T({"name": "embed_spreadsheet", "arguments": {"document_id": "...", "spreadsheet_id": "..."}})T",
        .legacy_listing = R"T({"name": "embed_spreadsheet", "arguments": {"document_id": "...", "spreadsheet_id": "..."}})T"}, tool_embed_spreadsheet},
      {{.name = "create_note", .item = note, .item_href = "/notes", .change_event = kNotes, .scrubbed = true,
        .schema_call = R"T({"name": "create_note", "arguments": {"title": "...", "content": "...", "tags": ["t1","t2"]}})T",
        .legacy_listing = R"T({"name": "create_note", "arguments": {"title": "...", "content": "...", "tags": ["tag1","tag2"]}})T"},
       tool_create_note},
      {{.name = "generate_chart", .scrubbed = true,
        .schema_call = R"T({"name": "generate_chart", "arguments": {"chart_type": "bar|line|pie|scatter|area", "title": "...", "labels": "A,B,C", "values": "10,20,30", "x_label": "...", "y_label": "..."}})T",
        .legacy_listing = R"T({"name": "generate_chart", "arguments": {"chart_type": "bar|line|pie|scatter|area", "title": "...", "labels": "A,B,C,D", "values": "10,20,30,40", "x_label": "...", "y_label": "..."}})T"}, tool_generate_chart},
      {{.name = "generate_diagram", .scrubbed = true,
        .schema_call = R"T({"name": "generate_diagram", "arguments": {"diagram_type": "flowchart|sequence|er|gantt", "title": "...", "content": "..."}})T",
        .legacy_listing = R"T({"name": "generate_diagram", "arguments": {"diagram_type": "flowchart|sequence|er|gantt", "title": "...", "content": "..."}})T"}, tool_generate_diagram},
      {{.name = "create_chart_document", .item = document, .change_event = kDocs, .scrubbed = true,
        .schema_call = R"T({"name": "create_chart_document", "arguments": {"title": "...", "chart_type": "bar|line|pie|scatter|area", "labels": "A,B,C", "values": "10,20,30", "spreadsheet_id": "...", "x_column": "col", "y_column": "col"}})T",
        .legacy_listing = R"T({"name": "create_chart_document", "arguments": {"title": "...", "chart_type": "bar|line|pie|scatter|area", "labels": "A,B,C", "values": "10,20,30", "x_label": "...", "y_label": "...", "spreadsheet_id": "...", "x_column": "col", "y_column": "col", "scope_id": "..."}} (creates a standalone, editable chart document on the Diagrams page — pass labels+values, or spreadsheet_id to pull the data from the user's table and use x_column/y_column to pick columns))T"},
       tool_create_chart_document},
      {{.name = "create_diagram_document", .item = document, .change_event = kDocs, .scrubbed = true,
        .schema_call = R"T({"name": "create_diagram_document", "arguments": {"title": "...", "content": "graph TD\n  A-->B"}})T",
        .legacy_listing = R"T({"name": "create_diagram_document", "arguments": {"title": "...", "content": "graph TD\n  A-->B", "scope_id": "..."}} (creates a standalone diagram document on the Diagrams page; content is Mermaid code))T"},
       tool_create_diagram_document},
      {{.name = "create_spreadsheet", .item = spreadsheet, .item_href = "/tables", .scrubbed = true,
        .schema_call = R"T({"name": "create_spreadsheet", "arguments": {"title": "...", "columns": ["Col1","Col2"], "rows": [["v1","v2"]]}})T",
        .schema_rule = R"T(IMPORTANT: rows for create_spreadsheet must contain EVERY item the user asked for, one item per row. Never merge multiple items into a single summary row — when there are many items (conferences, people, events), list them ALL.)T",
        .legacy_listing = R"T({"name": "create_spreadsheet", "arguments": {"title": "...", "columns": ["Col1","Col2"], "rows": [["val1","val2"]]}})T"},
       tool_create_spreadsheet},
      {{.name = "edit_spreadsheet", .scrubbed = true,
        .schema_call = R"T({"name": "edit_spreadsheet", "arguments": {"spreadsheet_id": "...", "updates": {"A1": "value", "B2": "=SUM(A1:A10)"}}})T",
        .legacy_listing = R"T({"name": "edit_spreadsheet", "arguments": {"spreadsheet_id": "...", "updates": {"A1": "value", "B2": "=SUM(A1:A10)"}}})T"}, tool_edit_spreadsheet},
      {{.name = "read_spreadsheet", .probe = true,
        .schema_call = R"T({"name": "read_spreadsheet", "arguments": {"spreadsheet_id": "...", "range": "A1:D10"}})T",
        .legacy_listing = R"T({"name": "read_spreadsheet", "arguments": {"spreadsheet_id": "...", "range": "A1:D10"}})T"}, tool_read_spreadsheet},
      {{.name = "analyze_data", .scrubbed = true,
        .schema_call = R"T({"name": "analyze_data", "arguments": {"spreadsheet_id": "...", "operation": "summary|correlate|trend|outliers", "columns": ["Col1","Col2"]}})T",
        .legacy_listing = R"T({"name": "analyze_data", "arguments": {"spreadsheet_id": "...", "operation": "summary|correlate|trend|outliers", "columns": ["Col1","Col2"]}})T"}, tool_analyze_data},
      {{.name = "ask_user", .family = question, .scrubbed = true,
        .schema_call = R"T({"name": "ask_user", "arguments": {"question": "...", "recommendation": "...", "reason": "..."}})T",
        .legacy_listing = R"T({"name": "ask_user", "arguments": {"question": "What should we do?", "recommendation": "Recommended path", "reason": "one-line why"}} (recommend ONE clear path with a binary proceed|explore fork — never an options menu))T"}, tool_ask_user},
      {{.name = "search_library", .family = local_lookup,
        .schema_call = R"T({"name": "search_library", "arguments": {"query": "..."}})T",
        .legacy_listing = R"T({"name": "search_library", "arguments": {"query": "search terms"}} (searches local documents and notes via FTS5, returns content snippets with IDs))T"}, tool_search_library},
      {{.name = "read_documents", .scrubbed = true,
        .schema_call = R"T({"name": "read_documents", "arguments": {"ids": ["DOC:uuid","NOTE:uuid"]}})T",
        .legacy_listing = R"T({"name": "read_documents", "arguments": {"ids": ["DOC:uuid1", "NOTE:uuid2"]}} (reads full content of documents/notes by ID from search results))T"}, tool_read_documents},
      {{.name = "parse_data", .scrubbed = true,
        .schema_call = R"T({"name": "parse_data", "arguments": {"file_path": "...", "csv_content": "..."}})T",
        .legacy_listing = R"T({"name": "parse_data", "arguments": {"file_path": "..."}, or {"name": "parse_data", "arguments": {"csv_content": "..."}}})T"}, tool_parse_data},
      {{.name = "export_pdf", .scrubbed = true,
        .schema_call = R"T({"name": "export_pdf", "arguments": {"title": "...", "content": "markdown"}} (ONLY when the user explicitly asks to export/save/print/download/share a PDF. NEVER offer it, never mention it, never suggest it as a next step.))T",
        .legacy_listing = R"T({"name": "export_pdf", "arguments": {"title": "PDF title", "content": "Markdown content to export"}} (exports formatted PDF to data_dir/exports/))T"}, tool_export_pdf},
      {{.name = "create_presentation", .item = presentation, .item_href = "/documents", .change_event = kDocs,
        .scrubbed = true,
        .schema_call = R"T({"name": "create_presentation", "arguments": {"title": "...", "type": "slide|poster|social|business-card|invite|flyer", "slides": [{"title": "...", "elements": []}]}})T",
        .legacy_listing = R"T({"name": "create_presentation", "arguments": {"title": "...", "type": "slide|poster|social|business-card|invite|flyer", "slides": [{"title": "Slide Title", "elements": [{"type": "text|rect|image", "content": "...", "x": 0, "y": 0, "width": 100, "height": 50}]}]}})T"}, tool_create_presentation},
      {{.name = "edit_presentation", .change_event = kDocs, .scrubbed = true,
        .schema_call = R"T({"name": "edit_presentation", "arguments": {"presentation_id": "...", "title": "...", "slides": []}})T",
        .legacy_listing = R"T({"name": "edit_presentation", "arguments": {"presentation_id": "...", "title": "new title", "slides": [{"title": "...", "elements": [...]}]}})T"}, tool_edit_presentation},
      {{.name = "read_presentation",
        .schema_call = R"T({"name": "read_presentation", "arguments": {"presentation_id": "..."}})T",
        .legacy_listing = R"T({"name": "read_presentation", "arguments": {"presentation_id": "..."}})T"}, tool_read_presentation},
      {{.name = "list_presentations", .scrubbed = true, .probe = true,
        .schema_call = R"T({"name": "list_presentations", "arguments": {}})T",
        .legacy_listing = R"T({"name": "list_presentations", "arguments": {}})T"}, tool_list_presentations},
      {{.name = "delete_presentation", .change_event = kDocs, .scrubbed = true,
        .schema_call = R"T({"name": "delete_presentation", "arguments": {"presentation_id": "..."}})T",
        .legacy_listing = R"T({"name": "delete_presentation", "arguments": {"presentation_id": "..."}})T"}, tool_delete_presentation},
      {{.name = "embed_presentation", .scrubbed = true,
        .schema_call = R"T({"name": "embed_presentation", "arguments": {"document_id": "...", "presentation_id": "..."}})T",
        .legacy_listing = R"T({"name": "embed_presentation", "arguments": {"document_id": "...", "presentation_id": "..."}})T"}, tool_embed_presentation},
      {{.name = "session_log_list"}, tool_session_log_list},
      {{.name = "assign_to_project"}, tool_assign_to_project},
      {{.name = "session_log_tag"}, tool_session_log_tag},
      {{.name = "search_history_list"}, tool_search_history_list},
      {{.name = "saved_reading_save"}, tool_saved_reading_save},
      {{.name = "saved_reading_list"}, tool_saved_reading_list},
      {{.name = "list_scopes", .family = local_lookup, .scrubbed = true, .probe = true,
        .schema_call = R"T({"name": "list_scopes", "arguments": {}})T"}, tool_list_scopes},
      {{.name = "list_project_tasks", .scrubbed = true, .probe = true,
        .schema_call = R"T({"name": "list_project_tasks", "arguments": {"scope_id": ""}} (tasks and deadlines for one project — pass the project's id from list_scopes; omit scope_id only when the chat is already scoped to that project. Report the OVERDUE/DUE TODAY/upcoming statuses the output shows; never compute deadlines yourself))T",
        .legacy_listing = R"T({"name": "list_project_tasks", "arguments": {"scope_id": "project_id_from_list_scopes"}} (tasks and deadlines for one project; report the OVERDUE/DUE TODAY/upcoming statuses it returns — never compute deadlines yourself))T"}, tool_list_project_tasks},
      // create_note under its older name, for the executor only.
      {{.name = "write_note", .item = note, .item_href = "/notes", .offered = false}, tool_create_note},
      // Only answers that it is not there; the turn refuses it before.
      {{.name = "write_file", .offered = false}, tool_refuse_write_file},
  });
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

// The index of `name`'s row, TOOL_FACTS.size() for a name no tool has. By
// index rather than by pointer so compile-time checks never compare an
// address with null (which some builds, the sanitised ones, cannot fold).
constexpr std::size_t tool_index(std::string_view name) {
  std::size_t at = 0;
  while (at < TOOL_FACTS.size() && TOOL_FACTS[at].name != name) ++at;
  return at;
}

constexpr const ToolFacts* tool_facts(std::string_view name) {
  const std::size_t at = tool_index(name);
  return at < TOOL_FACTS.size() ? &TOOL_FACTS[at] : nullptr;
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

// The names of every row that has `flag` set, in table order.
template <bool ToolFacts::*flag>
constexpr auto tool_names_with() {
  return tool_names_where<count_tools_where(flag)>(flag);
}

constexpr bool tool_in_family(std::string_view name, ToolFamily family) {
  const std::size_t at = tool_index(name);
  return at < TOOL_FACTS.size() && TOOL_FACTS[at].family == family;
}

}  // namespace lumra::tools
