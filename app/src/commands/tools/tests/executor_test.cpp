// The executor itself: exact-name dispatch, what never touches the store,
// the texts without a store, and one hold of the slot per store tool.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "commands/chat/known_tools.h"
#include "commands/tools/file_web_chart_tools.h"
#include "documents/documents.h"
#include "presentations/presentations.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// The arms over files, the web and charts live in their own module. These
// arguments make each of them answer at once (outside the file sandbox, or
// missing what it needs), whatever that module's state.
const std::vector<std::pair<std::string, const char*>> kOutsideArms = {
    {"list_directory", R"({"path":"/proc/self"})"},
    {"find_files", R"({"directory":"/proc/self","pattern":"x"})"},
    {"read_file", R"({"path":"/proc/self/status"})"},
    {"web_search", "{}"},
    {"read_url", "{}"},
    {"generate_chart", "{}"},
};

// Names outside the table get an empty object, which is enough to reach their arm: the test below
// asks only that the answer is not the unknown-tool text.
const char* args_for(const std::string& name) {
  for (const auto& [arm, args] : kOutsideArms) {
    if (arm == name) return args;
  }
  return "{}";
}

TEST_F(ToolTest, EveryKnownNameHasAnArmAndOtherNamesAreUnknown) {
  // write_note and write_file are added by hand to the 42 known names, which makes 44. A tool
  // added to or taken from the list changes this count, so the number has to be updated with it.
  std::vector<std::string> names(chat::KNOWN_TOOL_NAMES.begin(), chat::KNOWN_TOOL_NAMES.end());
  names.push_back("write_note");
  names.push_back("write_file");
  ASSERT_EQ(names.size(), 44u);
  for (const auto& name : names) {
    // An error about missing arguments is fine here; it still proves that the name reached an arm.
    EXPECT_FALSE(run(name, args_for(name)).starts_with("Unknown tool action")) << name;
  }
  // The match is exact: other case, a space before or after, an empty name, a plural and a
  // no-break space (U+00A0) in place of the underscore all miss. The name comes back in the answer
  // just as it was given, and the slot is not asked for.
  for (std::string name : {"Create_Note", "CREATE_DOCUMENT", "create_note ", " ask_user", "", "write_notes",
                           "create\u00a0note", "execute_code", "edit_image"}) {
    auto c = call(name, json::object());
    EXPECT_EQ(c.text, "Unknown tool action: " + name);
    EXPECT_EQ(c.slot_tickets, 0u) << name;
  }
}

TEST_F(ToolTest, TheFileWebAndChartArmsComeFromTheirOwnModule) {
  using Arm = ToolOutcome (*)(const json&, const ToolContext&);
  // Each name is paired with the function that should serve it. Calling that function directly and
  // comparing texts can catch two arms wired the wrong way round, which the check for unknown
  // names would miss. A name in kOutsideArms without an entry here makes at() throw and fails the
  // test.
  const std::map<std::string, Arm> arms = {
      {"list_directory", tool_list_directory}, {"find_files", tool_find_files}, {"read_file", tool_read_file},
      {"web_search", tool_web_search},         {"read_url", tool_read_url},     {"generate_chart", tool_generate_chart}};
  for (const auto& [name, args] : kOutsideArms) {
    const json given = json::parse(args);
    auto c = call(name, given);
    EXPECT_EQ(c.text, arms.at(name)(given, context).text) << name;
    EXPECT_EQ(c.slot_tickets, 0u) << name;
  }
}

// Whether a tool did its job is its own answer, beside the text: a save
// the library refused or could not make is a failure whatever the text
// begins with, and so is a page that could not be read.
TEST_F(ToolTest, EachAnswerSaysWhetherTheToolSucceeded) {
  // The states go one way: open, then refusing writes, then closed. Nothing in this test takes the
  // library back.
  enum class Library { open, refusing_writes, missing };
  struct Case {
    Library library;
    const char* tool;
    const char* args;
    bool succeeded;
  };
  // The rows must stay grouped by library state in this order. An open row placed after a
  // refusing_writes one would run against a store that still refuses writes. Reading goes on
  // working in that state, so list_documents succeeds there while the rows that create something
  // fail.
  const Case cases[] = {
      {Library::open, "create_note", R"({"title":"N","content":"x"})", true},
      {Library::open, "write_note", R"({"title":"N"})", true},
      {Library::open, "create_document", R"({"title":"D","content":"<p>x</p>"})", true},
      {Library::open, "create_presentation", R"({"title":"P"})", true},
      {Library::open, "list_documents", "{}", true},
      {Library::open, "search_library", R"({"query":"nothing here"})", true},
      {Library::open, "ask_user", R"({"question":"Go?"})", true},
      {Library::open, "generate_diagram", R"({"content":"graph TD; A-->B"})", true},
      {Library::open, "parse_data", R"({"csv_content":"a,b\n1,2"})", true},
      {Library::open, "parse_data", R"({"csv_content":""})", false},
      {Library::open, "generate_chart", "{}", false},
      {Library::open, "edit_document", "{}", false},
      {Library::open, "read_document", R"({"document_id":"ghost"})", false},
      {Library::open, "read_url", "{}", false},
      {Library::open, "read_url", R"({"url":"http://127.0.0.1:9/page"})", false},
      {Library::open, "web_search", "{}", false},
      {Library::open, "write_file", "{}", false},
      {Library::open, "no_such_tool", "{}", false},
      {Library::refusing_writes, "create_note", R"({"title":"N"})", false},
      {Library::refusing_writes, "write_note", R"({"title":"N"})", false},
      {Library::refusing_writes, "create_document", R"({"title":"D"})", false},
      {Library::refusing_writes, "create_presentation", R"({"title":"P"})", false},
      {Library::refusing_writes, "list_documents", "{}", true},
      {Library::missing, "create_note", R"({"title":"N"})", false},
      {Library::missing, "create_document", R"({"title":"D"})", false},
      {Library::missing, "create_presentation", "{}", false},
      {Library::missing, "search_library", R"({"query":"q"})", false},
      {Library::missing, "read_documents", R"({"ids":["a"]})", false},
  };
  Library now = Library::open;
  for (const Case& c : cases) {
    if (c.library != now) {
      // query_only is a SQLite setting on the connection: writes fail from here on, while reads
      // are still answered.
      if (c.library == Library::refusing_writes) sql("PRAGMA query_only = 1");
      if (c.library == Library::missing) close_store();
      now = c.library;
    }
    const ToolOutcome outcome = execute_tool(c.tool, json::parse(c.args), context);
    EXPECT_EQ(outcome.succeeded, c.succeeded) << c.tool << " " << c.args << ": " << outcome.text;
  }
}

// Answers whose text does not begin with "Error" can still be failures:
// the exports folder or the PDF file could not be written, or a delete
// found nothing to delete. The text stays what the model has always read.
TEST_F(ToolTest, FailuresAreFlaggedWhateverTheirTextSays) {
  const auto exports = context.data_dir / "exports";
  // The two ids must exist before the table is built, because the delete rows put them into their
  // arguments and expected texts.
  const auto deck = store::presentation_create(store(), "Deck", json::object(), std::nullopt, std::nullopt).value();
  const auto plan = doc("Plan");
  // prepare runs just before its own row, not when the table is built; what names the row in a
  // failure message.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* tool;
    json args;
    std::string text;  // whole, or its beginning when it ends in "..."
    bool succeeded;
  };
  // The rows depend on each other. The first leaves a plain file named exports, the second swaps
  // it for a folder, and the third needs that folder to write into; likewise plan is deleted once
  // with success and then again without. The expected PDF names hold a fixed time,
  // 20240315_120000, so the test counts on the clock standing still at it.
  const Case cases[] = {
      {"a file where the exports folder goes", [&] { std::ofstream(exports) << "x"; }, "export_pdf",
       json{{"content", "x"}}, "Failed to create exports directory: ...", false},
      {"a folder where the PDF goes",
       [&] {
         // The plain file left by the first row has to go, or no folder could be made under the
         // same name.
         std::filesystem::remove(exports);
         // This folder has the very name the PDF would get, and the folder inside keeps it from
         // being empty, so neither a plain remove nor a rename over it can clear the way for the
         // file.
         std::filesystem::create_directories(exports / "Taken_20240315_120000.pdf" / "inside");
       },
       "export_pdf", json{{"content", "x"}, {"title", "Taken"}}, "PDF generation error: ...", false},
      {"the folder free again", [] {}, "export_pdf", json{{"content", "x"}, {"title", "Free"}},
       "PDF exported: " + (exports / "Free_20240315_120000.pdf").string(), true},
      {"no number among the values", [] {}, "generate_chart", json{{"values", "x, y"}, {"title", "Empty"}},
       "Error: no data values for chart 'Empty'", false},
      {"a table with no rows", [] {}, "parse_data", json{{"csv_content", "\n"}}, "Error: no data found", false},
      {"an unknown document", [] {}, "delete_document", json{{"document_id", "ghost"}},
       "Document deleted (id: ghost)", false},
      {"a stored document", [] {}, "delete_document", json{{"document_id", plan.id}},
       "Document deleted (id: " + plan.id + ")", true},
      {"the same document again", [] {}, "delete_document", json{{"document_id", plan.id}},
       "Document deleted (id: " + plan.id + ")", false},
      {"an unknown presentation", [] {}, "delete_presentation", json{{"presentation_id", "ghost"}},
       "Presentation deleted (id: ghost)", false},
      {"a stored presentation", [] {}, "delete_presentation", json{{"presentation_id", deck.id}},
       "Presentation deleted (id: " + deck.id + ")", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const ToolOutcome outcome = execute_tool(c.tool, c.args, context);
    // Three dots at the end mean that only the beginning is compared, since the detail of the
    // error is left open. For the PDF generation row the last 3 characters are cut off, and the 22
    // before them, final space included, must match.
    if (c.text.ends_with("...")) {
      EXPECT_TRUE(outcome.text.starts_with(c.text.substr(0, c.text.size() - 3))) << outcome.text;
    } else {
      EXPECT_EQ(outcome.text, c.text);
    }
    EXPECT_EQ(outcome.succeeded, c.succeeded) << outcome.text;
  }
  // The store is asked as well, so a delete that only claimed success would be caught.
  EXPECT_EQ(store::presentation_exists(store(), deck.id), false);
}

TEST_F(ToolTest, WriteFileRefusesWhateverItIsGiven) {
  // Arguments that are no object and a complete path with content get the same refusal, so nothing
  // in them makes a difference.
  for (const char* args : {"{}", "null", "[1,2]", R"({"path":"/tmp/x","content":"y"})"}) {
    auto c = call("write_file", json::parse(args));
    EXPECT_EQ(c.text, "write_file is not available. Use create_document or create_note instead.");
    EXPECT_EQ(c.slot_tickets, 0u);
  }
}

TEST_F(ToolTest, WriteNoteIsCreateNote) {
  std::string a = run("write_note", R"({"title":"Plan","content":"alpha","tags":["t"]})");
  std::string b = run("create_note", R"({"title":"Plan","content":"alpha","tags":["t"]})");
  ASSERT_TRUE(a.starts_with("Note saved: 'Plan' (id: ")) << a;
  // The two notes have different ids, so only the text before the id is compared; content and tags
  // are read back from the store.
  EXPECT_EQ(a.substr(0, a.find("(id:")), b.substr(0, b.find("(id:")));
  auto first = store::note_get(store(), id_in(a)).value();
  auto second = store::note_get(store(), id_in(b)).value();
  EXPECT_EQ(first.content, second.content);
  EXPECT_EQ(first.tags, second.tags);
}

// A failed argument check answers at once: the slot is never asked for.
TEST_F(ToolTest, AFailedCheckNeverTakesTheSlot) {
  struct Case {
    const char* tool;
    const char* args;
    const char* text;
  };
  // Each row stops at a check on its arguments. A value of the wrong type, such as 7, null or
  // false for an id, counts as missing, and so does content of white space alone; ids holding just
  // 1 and null have no usable string. The edit_document and append_to_document rows without an id
  // also rely on the context having no open document, which would otherwise take its place.
  const Case cases[] = {
      {"edit_document", "{}", "Error: document_id is required"},
      {"edit_document", R"({"document_id":""})", "Error: document_id is required"},
      {"edit_document", R"({"document_id":7})", "Error: document_id is required"},
      {"append_to_document", R"({"content":"x"})", "Error: document_id is required"},
      {"append_to_document", R"({"document_id":"d","content":"   "})", "Error: content is required"},
      {"append_to_document", R"({"document_id":"d"})", "Error: content is required"},
      {"delete_document", R"({"document_id":null})", "Error: document_id is required"},
      {"read_document", "{}", "Error: document_id is required"},
      {"read_documents", "{}", "Error: provide ids as array, e.g. {\"ids\": [\"doc-uuid\"]}"},
      {"read_documents", R"({"ids":"d1"})", "Error: provide ids as array, e.g. {\"ids\": [\"doc-uuid\"]}"},
      {"read_documents", R"({"ids":[1,null]})", "Error: provide ids as array, e.g. {\"ids\": [\"doc-uuid\"]}"},
      {"embed_chart", "{}", "Error: document_id is required"},
      {"embed_diagram", R"({"content":"graph TD"})", "Error: document_id is required"},
      {"embed_diagram", R"({"document_id":"d","content":""})", "Error: diagram content (Mermaid syntax) is required"},
      {"embed_spreadsheet", R"({"spreadsheet_id":"s"})", "Error: document_id is required"},
      {"embed_spreadsheet", R"({"document_id":"d"})", "Error: spreadsheet_id is required"},
      {"embed_presentation", R"({"document_id":"d"})", "Error: document_id and presentation_id are required"},
      {"embed_presentation", R"({"presentation_id":"p"})", "Error: document_id and presentation_id are required"},
      {"edit_spreadsheet", "{}", "Error: spreadsheet_id is required"},
      {"read_spreadsheet", R"({"spreadsheet_id":""})", "Error: spreadsheet_id is required"},
      {"analyze_data", R"({"spreadsheet_id":false})", "Error: spreadsheet_id is required"},
      {"edit_presentation", "{}", "Error: presentation_id is required"},
      {"read_presentation", "{}", "Error: presentation_id is required"},
      {"delete_presentation", R"({"presentation_id":""})", "Error: presentation_id is required"},
      {"list_project_tasks", R"({"scope_id":"   "})",
       "Error: no project specified and no active project — call list_scopes first, then pass its id as scope_id."},
      {"assign_to_project", "{}", "Error: session_id is required"},
      {"session_log_tag", R"({"what":"feedback"})", "Error: session_id is required"},
      {"session_log_tag", R"({"session_id":"s","what":"Feedback"})", "Error: what must be 'feature-request' or 'feedback'"},
      {"session_log_tag", R"({"session_id":"s"})", "Error: what must be 'feature-request' or 'feedback'"},
      {"saved_reading_save", "{}", "Error: entry_id is required"},
      {"ask_user", R"({"question":""})", "Error: question is required"},
      {"generate_diagram", R"({"title":"T","content":" \n\t"})", "Error: no Mermaid content provided for diagram 'T'"},
      {"create_diagram_document", R"({"content":"  "})", "Error: content (Mermaid code) is required"},
      {"parse_data", "{}", "Error: provide csv_content or file_path"},
      {"export_pdf", R"({"title":"x"})", "Error: provide document_id or content"},
  };
  for (const auto& c : cases) {
    auto result = call(c.tool, json::parse(c.args));
    EXPECT_EQ(result.text, c.text) << c.tool << " " << c.args;
    EXPECT_EQ(result.slot_tickets, 0u) << c.tool << " " << c.args;
  }
  // The same checks hold with the slot taken by someone else: nothing waits.
  app->store->mutex.lock();
  // A tool that asked for the slot now would wait on a lock that is released only after this loop,
  // so the test would hang rather than report a mismatch. The check has to be an EXPECT: an ASSERT
  // would return from the test at once and leave the mutex locked.
  for (const auto& c : cases) EXPECT_EQ(execute_tool(c.tool, json::parse(c.args), context).text, c.text) << c.tool;
  app->store->mutex.unlock();
}

// With no library, every store tool answers its own text after taking the
// slot once; four wordings exist.
TEST_F(ToolTest, WithoutAStoreEachToolAnswersItsOwnText) {
  close_store();
  struct Case {
    const char* tool;
    const char* args;
    const char* text;
  };
  // Each row carries enough arguments to pass the checks tested above, or the tool would answer
  // about its arguments and take no ticket. The tools that create documents, notes and
  // presentations name the title, given or default: Plan, Untitled, Untitled Presentation.
  // create_spreadsheet, create_chart_document and create_diagram_document answer with the common
  // error instead.
  const Case cases[] = {
      {"create_document", R"({"title":"Plan"})", "Created: Plan (local store unavailable)"},
      {"create_note", "{}", "Created: Untitled (local store unavailable)"},
      {"write_note", R"({"title":"N"})", "Created: N (local store unavailable)"},
      {"create_presentation", "{}", "Created: Untitled Presentation (local store unavailable)"},
      {"read_documents", R"({"ids":["a"]})", "Local store unavailable"},
      {"search_library", R"({"query":"q3"})", "Library search: 'q3' — local store unavailable"},
      {"edit_document", R"({"document_id":"d"})", "Error: local store unavailable"},
      {"append_to_document", R"({"document_id":"d","content":"x"})", "Error: local store unavailable"},
      {"delete_document", R"({"document_id":"d"})", "Error: local store unavailable"},
      {"read_document", R"({"document_id":"d"})", "Error: local store unavailable"},
      {"list_documents", "{}", "Error: local store unavailable"},
      {"embed_chart", R"({"document_id":"d"})", "Error: local store unavailable"},
      {"embed_diagram", R"({"document_id":"d","content":"graph"})", "Error: local store unavailable"},
      {"embed_spreadsheet", R"({"document_id":"d","spreadsheet_id":"s"})", "Error: local store unavailable"},
      {"embed_presentation", R"({"document_id":"d","presentation_id":"p"})", "Error: local store unavailable"},
      {"create_spreadsheet", "{}", "Error: local store unavailable"},
      {"edit_spreadsheet", R"({"spreadsheet_id":"s"})", "Error: local store unavailable"},
      {"read_spreadsheet", R"({"spreadsheet_id":"s"})", "Error: local store unavailable"},
      {"analyze_data", R"({"spreadsheet_id":"s"})", "Error: local store unavailable"},
      {"edit_presentation", R"({"presentation_id":"p"})", "Error: local store unavailable"},
      {"read_presentation", R"({"presentation_id":"p"})", "Error: local store unavailable"},
      {"list_presentations", "{}", "Error: local store unavailable"},
      {"delete_presentation", R"({"presentation_id":"p"})", "Error: local store unavailable"},
      {"list_scopes", "{}", "Error: local store unavailable"},
      {"list_project_tasks", R"({"scope_id":"p"})", "Error: local store unavailable"},
      {"session_log_list", "{}", "Error: local store unavailable"},
      {"assign_to_project", R"({"session_id":"s"})", "Error: local store unavailable"},
      {"session_log_tag", R"({"session_id":"s","what":"feedback"})", "Error: local store unavailable"},
      {"search_history_list", "{}", "Error: local store unavailable"},
      {"saved_reading_save", R"({"entry_id":"e"})", "Error: local store unavailable"},
      {"saved_reading_list", "{}", "Error: local store unavailable"},
      {"create_chart_document", "{}", "Error: local store unavailable"},
      {"create_diagram_document", R"({"content":"graph TD"})", "Error: local store unavailable"},
  };
  for (const auto& c : cases) {
    auto result = call(c.tool, json::parse(c.args));
    EXPECT_EQ(result.text, c.text) << c.tool;
    // One ticket shows that a tool reports the missing store only after it has had the slot, where
    // a failed argument check leaves zero.
    EXPECT_EQ(result.slot_tickets, 1u) << c.tool;
  }
  // edit_document and append_to_document send an event when they write; here nothing was written,
  // so none may go out.
  EXPECT_TRUE(take_events().empty());
}

// create_chart_document looks at its data only once it holds the slot.
TEST_F(ToolTest, ChartDocumentChecksItsDataUnderTheSlot) {
  // Labels come without values, so there is nothing to plot. This failure costs one ticket, so the
  // tool cannot have a row in AFailedCheckNeverTakesTheSlot, which expects zero.
  auto c = call("create_chart_document", R"({"labels":"A"})"_json);
  EXPECT_EQ(c.text, "Error: provide labels and values (comma-separated), or spreadsheet_id to pull data from a table");
  EXPECT_EQ(c.slot_tickets, 1u);
}

TEST_F(ToolTest, ToolsThatWaitOnNothingNeverTakeTheSlot) {
  // Only the tickets are checked, not the answers. parse_data appears twice because both of its
  // ways in, text in the arguments and a path to a file, must leave the slot alone.
  for (auto [tool, args] : std::vector<std::pair<const char*, const char*>>{
           {"ask_user", R"({"question":"Go?"})"},
           {"generate_diagram", R"({"content":"graph TD; A-->B"})"},
           {"parse_data", R"({"csv_content":"a,b\n1,2"})"},
           {"parse_data", R"({"file_path":"/etc/x.csv"})"},
       }) {
    EXPECT_EQ(call(tool, json::parse(args)).slot_tickets, 0u) << tool;
  }
}

TEST_F(ToolTest, ArgumentsThatAreNoObjectCountAsAbsent) {
  // All four are valid JSON but not objects. The array holds title and x side by side and must not
  // be read as a key with its value, so the document is still Untitled. ask_user has no default
  // for its question and reports it missing, just as it does for an empty one.
  for (const char* args : {"null", "[\"title\",\"x\"]", "\"title\"", "5"}) {
    EXPECT_TRUE(run("create_document", json::parse(args)).starts_with("Document created: 'Untitled' (id: ")) << args;
    EXPECT_EQ(run("ask_user", json::parse(args)), "Error: question is required") << args;
  }
}

}  // namespace
}  // namespace lumra::tools::testing
