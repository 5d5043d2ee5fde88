// The agent's tools inside whole chat turns through the real
// `lumra-ai --headless` (see headless_chat.h): what a tool writes is read
// back through the workspace commands, as the interface reads it, and the
// PDF through poppler's own tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "tests/headless_chat.h"

namespace lumra::chat::turn {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The frames that arrived after the first `from`.
std::vector<Frame> frames_since(const std::vector<Frame>& frames, size_t from) {
  // Clamping `from` keeps the start iterator inside the vector: with 5 frames, a `from` of 3 gives
  // the last two, and a `from` of 9 gives an empty list instead of undefined behaviour.
  return {frames.begin() + static_cast<std::ptrdiff_t>(std::min(from, frames.size())), frames.end()};
}

// A turn's events in arrival order without its deltas: the chat-event
// kinds and, by name, the library events around them.
std::vector<std::string> sequence(const std::vector<Frame>& frames) {
  // Library events and chat events share one list, so comparing it with an expected list checks
  // their order relative to each other as well as their presence.
  std::vector<std::string> out;
  for (const Frame& f : frames) {
    if (f.name == "doc-updated" || f.name == "documents-changed" || f.name == "notes-changed") out.push_back(f.name);
    if (f.name != "chat-event") continue;
    // Deltas are left out because their number depends on how the reply was streamed, while the
    // remaining kinds are fixed for a given script.
    const std::string kind = Json::parse(f.data)["event_type"];
    if (kind != "delta") out.push_back(kind);
  }
  return out;
}

// The raw data of the only frame of a name.
std::string only_frame(const std::vector<Frame>& frames, const std::string& name) {
  std::vector<std::string> found;
  for (const Frame& f : frames)
    if (f.name == name) found.push_back(f.data);
  // EXPECT is used because ASSERT macros need a function returning void. With no match the empty
  // string is returned, so the caller's own comparison fails too; with several, the first is
  // returned.
  EXPECT_EQ(found.size(), 1u) << name;
  return found.empty() ? "" : found.front();
}

// Returns the payload of the first chat event of a kind, or JSON null when there is none.
// `contains` is false on null, so a check that a field is absent proves something only beside a
// check of a field that must be present.
Json chat_event(const std::vector<Frame>& frames, const std::string& kind) {
  for (const Frame& f : frames)
    if (f.name == "chat-event" && Json::parse(f.data)["event_type"] == kind) return Json::parse(f.data);
  return nullptr;
}

// The results message the model is sent after a round's one call.
std::string results_message(const std::string& tool, const std::string& result) {
  // Must match the prompt text exactly, since the tests compare it with the whole last message of
  // the request that follows the tool call.
  return "[System: Tool execution results]\n[Tool Result: " + tool + "]\n" + result;
}

// The body is the request as JSON text. Its last message is the newest one: the user's words in a
// turn's first round, the tool results in the next.
std::string last_message_of(const std::string& body) { return Json::parse(body)["messages"].back()["content"]; }

struct CommandOutput {
  // Stays -1 when the command could not be started, so a check for 0 fails then as well.
  int status = -1;
  std::string out;
};

CommandOutput run_command(const std::string& command) {
  CommandOutput r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  // Reads to the end of the output before closing the pipe, so the command never writes into a
  // closed one. Appending by byte count keeps short reads and zero bytes intact.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  // This is a wait status, not a plain exit code; 0 still means a normal exit with code 0, which
  // is all the callers test for.
  r.status = ::pclose(pipe);
  return r;
}

// pdfinfo's "Key:   value" lines.
std::map<std::string, std::string> info_fields(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Only the first colon splits the line, so a value with colons of its own, such as a time of
    // day, stays whole.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Skips the padding that aligns the values: in "Title:   Menu card" the colon is at 5 and the
    // value starts at 9. A key with nothing but spaces after it is kept with an empty value.
    const size_t value = line.find_first_not_of(' ', colon + 1);
    out[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return out;
}

// Single quotes keep the shell from splitting or expanding the path; this holds for paths that
// contain no single quote themselves.
std::string shell_quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Adds shortcuts for reading and seeding documents to the headless fixture. They all go through
// workspace commands, so they need a running application, between start() and stop_app().
class ChatToolsHeadless : public ChatHeadless {
 protected:
  // A document made through the workspace, as the editor makes one.
  std::string seed_document(const std::string& title, const std::string& content) {
    Ordered made = ipc("create_document", {{"title", title}, {"docType", "document"}, {"content", content}});
    EXPECT_EQ(made["ok"], true) << made.dump();
    // A missing id comes back as an empty string, which the tests assert against before building a
    // script or context around it.
    return made["value"].value("id", "");
  }
  Json document(const std::string& id) {
    Ordered got = ipc("get_document", {{"id", id}});
    EXPECT_EQ(got["ok"], true) << got.dump();
    // Goes through text to turn the order-keeping JSON type into the plain one used for the
    // expected values.
    return Json::parse(got["value"].dump());
  }
  size_t document_count() { return ipc("get_documents")["value"].size(); }
};

// Runs two turns in one application: the first names an open document in its context, the second
// does not. The document count, 1 and then 2, tells replacing from adding.
TEST_F(ChatToolsHeadless, CreateDocumentWritesIntoTheOpenDocumentAndOtherwiseMakesANewOne) {
  start({});
  const std::string open_id = seed_document("Trip plan", "<p>Old plan</p>");
  ASSERT_FALSE(open_id.empty());
  // The next start() uses the same data directory, so the seeded document is still there, while
  // the application gets a new reply script.
  stop_app();

  // Four replies serve two turns, because each turn takes two rounds: one that calls the tool and
  // one that answers after seeing its result.
  start({streamed({{"fragments", {"Writing the itinerary.\n",
                                  tagged_call("create_document", {{"title", "Lyon itinerary"},
                                                                  {"format", "markdown"},
                                                                  {"content", "# Day 1\n\nFood market & old town"}})}}}),
         // Saying so is no narrated edit: the tool did write the open document.
         streamed({{"text", "I've updated the document with your itinerary."}}),
         streamed({{"fragments", {"Making the list.\n", tagged_call("create_document", {{"title", "Packing list"},
                                                                                      {"content", "<p>Boots</p>"}})}}}),
         streamed({{"text", "The list is ready."}})});

  // The page's side chat names the open document in its inline context.
  const std::string context = "[Context: You are editing document \"Trip plan\". Document id: " + open_id +
                              ". The user is editing this document. Content preview:\nOld plan]\n\n";
  Ordered answer = chat_send({{"message", "write the Lyon itinerary here"}, {"tabId", "editor"}, {"inlineContext", context}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  ASSERT_TRUE(events->wait_for_done("editor"));
  // The answer joins the text of both rounds and leaves the tool call out of it.
  EXPECT_EQ(answer["value"]["content"], "Writing the itinerary.\n\nI've updated the document with your itinerary.");

  auto frames = events->frames();
  // Both library events fall between tool_start and tool_end, so listeners hear of the change
  // before the tool is reported as finished.
  EXPECT_EQ(sequence(frames), (std::vector<std::string>{"tool_start", "doc-updated", "documents-changed", "tool_end", "done"}));
  // Compared as raw text, so key order and spacing count as well as the values.
  EXPECT_EQ(only_frame(frames, "doc-updated"), R"({"doc_id":")" + open_id + R"("})");
  EXPECT_EQ(only_frame(frames, "documents-changed"), R"({"tab_id":"editor","tool_name":"create_document"})");
  const std::string updated = "Document updated: 'Lyon itinerary' (id: " + open_id + ")";
  Json end = chat_event(frames, "tool_end");
  EXPECT_EQ(end["content"], updated);
  EXPECT_EQ(end["artifact"],
            (Json{{"href", "/editor/" + open_id}, {"id", open_id}, {"kind", "document"}, {"title", "Lyon itinerary"}}));

  // The context stands before the user's words; the result comes back.
  auto bodies = streamed_bodies();
  // One request per round: the first carries the question, the second the tool's result.
  ASSERT_EQ(bodies.size(), 2u);
  // The context ends in two newlines; cutting them off and writing them again spells out that
  // exactly one blank line separates it from the message.
  EXPECT_EQ(last_message_of(bodies[0]),
            context.substr(0, context.size() - 2) + "\n\nwrite the Lyon itinerary here");
  EXPECT_EQ(last_message_of(bodies[1]), results_message("create_document", updated));

  // The open document took the converted Markdown and the new title; no
  // document was added.
  Json doc = document(open_id);
  EXPECT_EQ(doc["title"], "Lyon itinerary");
  const std::string html = doc["content"];
  EXPECT_NE(html.find("<h1>Day 1</h1>"), std::string::npos) << html;
  EXPECT_NE(html.find("<p>Food market &amp; old town</p>"), std::string::npos) << html;
  // The old text must be gone: the tool replaces the content and does not append to it.
  EXPECT_EQ(html.find("Old plan"), std::string::npos) << html;
  EXPECT_EQ(document_count(), 1u);

  // Without an open document the same tool makes a new one and tells no
  // editor to reload.
  const size_t before = frames.size();
  // This message carries no inline context, and that is the only thing telling the tool that no
  // document is open.
  Ordered second = chat_send({{"message", "make a packing list document"}, {"tabId", "chat"}});
  ASSERT_EQ(second["ok"], true) << second.dump();
  ASSERT_TRUE(events->wait_for_done("chat"));
  frames = frames_since(events->frames(), before);
  EXPECT_EQ(sequence(frames), (std::vector<std::string>{"tool_start", "documents-changed", "tool_end", "done"}));
  Json created = chat_event(frames, "tool_end");
  // The id is taken from the artifact and then expected in the result text, so the two must name
  // the same document.
  const std::string new_id = created["artifact"].value("id", "");
  EXPECT_EQ(created["content"], "Document created: 'Packing list' (id: " + new_id + ")");
  EXPECT_NE(new_id, open_id);
  EXPECT_EQ(document_count(), 2u);
  Json list = document(new_id);
  EXPECT_EQ(list["title"], "Packing list");
  EXPECT_EQ(list["doc_type"], "document");
  EXPECT_EQ(list["content"], "<p>Boots</p>");
  // The document from the first turn must be untouched by the second, even though both turns ran
  // in the same application.
  EXPECT_EQ(document(open_id)["title"], "Lyon itinerary");
}

// Follows one spreadsheet through two application runs: made by a tool, read back as stored data,
// then embedded in a document by a second tool that is given both ids.
TEST_F(ChatToolsHeadless, ASpreadsheetMadeByAToolIsEmbeddedIntoAnEditorDocument) {
  start({streamed({{"fragments", {"Making the table.\n",
                                  tagged_call("create_spreadsheet",
                                              {{"title", "Budget"},
                                               {"columns", {"Item", "Cost", "Paid"}},
                                               {"rows", Json::parse(R"([["Rent", 1200, true], ["Food", "300"], ["Misc", null, "no"]])")}})}}}),
         streamed({{"text", "The table is ready."}})});
  Ordered made = chat_send({{"message", "make a budget spreadsheet"}, {"tabId", "t1"}});
  ASSERT_EQ(made["ok"], true) << made.dump();
  ASSERT_TRUE(events->wait_for_done("t1"));
  auto frames = events->frames();
  // A spreadsheet is no document or note: no change event.
  EXPECT_EQ(sequence(frames), (std::vector<std::string>{"tool_start", "tool_end", "done"}));

  Ordered sheets = ipc("get_spreadsheets");
  ASSERT_EQ(sheets["ok"], true) << sheets.dump();
  ASSERT_EQ(sheets["value"].size(), 1u);
  Json sheet = Json::parse(sheets["value"][0].dump());
  const std::string sheet_id = sheet["id"];
  Json end = chat_event(frames, "tool_end");
  // The header is not counted as a row: three rows are reported although the cells below fill rows
  // 1 to 4.
  EXPECT_EQ(end["content"], "Spreadsheet created: 'Budget' (id: " + sheet_id + ", 3 columns, 3 rows)");
  EXPECT_EQ(end["artifact"], (Json{{"href", "/tables"}, {"id", sheet_id}, {"kind", "spreadsheet"}, {"title", "Budget"}}));
  EXPECT_EQ(sheet["title"], "Budget");

  // The workbook as the tables page reads it: numbers and booleans as their
  // text, a null cell left empty and the cells after it in their columns.
  Json& data = sheet["data"];
  ASSERT_TRUE(data.is_object()) << sheet.dump();
  EXPECT_EQ(data["title"], "Budget");
  ASSERT_EQ(data["sheets"].size(), 1u);
  // The workbook must open on a sheet that exists, so the active id has to be that of its single
  // sheet.
  EXPECT_EQ(data["activeSheetId"], data["sheets"][0]["id"]);
  EXPECT_EQ(data["sheets"][0]["name"], "Sheet 1");
  EXPECT_EQ(data["createdAt"], data["updatedAt"]);
  // Headers take row 1, so data row n lands in row n + 1: the third, ["Misc", null, "no"], fills
  // A4 and C4. The second has only two values and so no C3. Comparing the whole object also
  // catches surplus cells.
  EXPECT_EQ(data["sheets"][0]["cells"], Json::parse(R"({
      "A1": {"raw": "Item"}, "B1": {"raw": "Cost"}, "C1": {"raw": "Paid"},
      "A2": {"raw": "Rent"}, "B2": {"raw": "1200"}, "C2": {"raw": "true"},
      "A3": {"raw": "Food"}, "B3": {"raw": "300"},
      "A4": {"raw": "Misc"}, "C4": {"raw": "no"}})"));

  // A document the editor saved as editor JSON, bold text and an ampersand.
  const std::string editor_json =
      R"({"root":{"type":"root","children":[{"type":"paragraph","children":[{"type":"text","text":"Costs & dues","format":1}]}]}})";
  const std::string doc_id = seed_document("Budget notes", editor_json);
  ASSERT_FALSE(doc_id.empty());
  // The next script must contain both ids, which exist only once the sheet and the document have
  // been made, so the application is restarted with it.
  stop_app();

  start({streamed({{"fragments", {"Embedding it.\n", tagged_call("embed_spreadsheet", {{"document_id", doc_id},
                                                                                     {"spreadsheet_id", sheet_id}})}}}),
         streamed({{"text", "The table now sits in your notes."}})});
  Ordered embedded = chat_send({{"message", "embed the budget table in my budget notes"}, {"tabId", "t2"}});
  ASSERT_EQ(embedded["ok"], true) << embedded.dump();
  ASSERT_TRUE(events->wait_for_done("t2"));
  // The restart opened a new event stream, so these frames belong to this turn alone and need no
  // offset.
  frames = events->frames();
  // The embed tools tell the library, not the editor.
  EXPECT_EQ(sequence(frames), (std::vector<std::string>{"tool_start", "documents-changed", "tool_end", "done"}));
  EXPECT_EQ(only_frame(frames, "documents-changed"), R"({"tab_id":"t2","tool_name":"embed_spreadsheet"})");
  Json embed_end = chat_event(frames, "tool_end");
  EXPECT_EQ(embed_end["content"], "Spreadsheet 'Budget' embedded in document 'Budget notes' (id: " + sheet_id + ")");
  EXPECT_FALSE(embed_end.contains("artifact")) << embed_end.dump();

  // The editor JSON was rendered to HTML before the block joined it.
  EXPECT_EQ(document(doc_id)["content"], "<p><strong>Costs &amp; dues</strong></p>"
                                         "\n\n<!-- spreadsheet:start -->\n```spreadsheet\n{\"id\":\"" +
                                             sheet_id + "\",\"title\":\"Budget\"}\n```\n<!-- spreadsheet:end -->\n");
}

// Exports twice, once from Markdown passed in the call and once from a stored document named by
// id, then checks the result text, the file name, the PDF itself, the folder and the audit rows.
TEST_F(ChatToolsHeadless, ExportPdfWritesGivenTextOrAStoredDocumentIntoTheExportsFolder) {
  start({});
  const std::string doc_id = seed_document("Menu", "<p>Soup &amp; bread</p>");
  ASSERT_FALSE(doc_id.empty());
  stop_app();

  // Uses both list markers, "-" and "*", which must come out as the same bullet, and two heading
  // levels whose "#" signs must not be printed.
  const std::string markdown = "# Day 1\n- Food market\n* Old town\n## Evening\nDinner by the river";
  // Local time far from UTC: the file name carries the UTC time.
  start({streamed({{"fragments", {"Exporting.\n", tagged_call("export_pdf", {{"title", "Lyon / trip"}, {"content", markdown}})}}}),
         streamed({{"text", "The PDF is saved."}}),
         streamed({{"fragments", {"Exporting.\n", tagged_call("export_pdf", {{"document_id", doc_id}, {"title", "Menu card"}})}}}),
         streamed({{"text", "The PDF is saved."}})},
        Json::object(), {{"TZ", "LINT-14"}});
  const fs::path exports = app->data_dir() / "exports";

  struct Case {
    const char* tab;
    std::string message;
    // The title as it appears in the file name: in "Lyon / trip" the space, the slash and the
    // second space each become an underscore, and one more comes before the time stamp.
    std::string file_prefix;
    std::vector<std::string> lines;  // in the PDF's text, in this order
  };
  const std::vector<Case> cases = {
      {"text", "export the plan as a PDF", "Lyon___trip_",
       {"Lyon / trip", "Day 1", "\xE2\x80\xA2 Food market", "\xE2\x80\xA2 Old town", "Evening", "Dinner by the river"}},
      // A stored document is printed as its text, not its markup.
      {"doc", "export my menu as a PDF", "Menu_card_", {"Menu card", "Soup & bread"}},
  };
  std::vector<fs::path> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    // Both cases share one event stream, so the count taken before sending marks where this turn's
    // frames begin.
    const size_t before = events->frames().size();
    Ordered answer = chat_send({{"message", c.message}, {"tabId", c.tab}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    ASSERT_TRUE(events->wait_for_done(c.tab));
    const auto frames = frames_since(events->frames(), before);
    EXPECT_EQ(sequence(frames), (std::vector<std::string>{"tool_start", "tool_end", "done"}));
    Json end = chat_event(frames, "tool_end");
    EXPECT_FALSE(end.contains("artifact")) << end.dump();
    const std::string result = end["content"];
    ASSERT_TRUE(result.starts_with("PDF exported: ")) << result;
    // 14 is the length of "PDF exported: ", so the rest of the result is the path.
    const fs::path path = result.substr(14);
    EXPECT_EQ(last_message_of(streamed_bodies().back()), results_message("export_pdf", result));

    EXPECT_EQ(path.parent_path(), exports);
    const std::string name = path.filename().string();
    std::smatch stamp;
    // The match keeps iterators into `name`, which is why the file name is held in a variable and
    // not passed as a temporary.
    ASSERT_TRUE(std::regex_match(name, stamp, std::regex(c.file_prefix + R"((\d{8}_\d{6})\.pdf)"))) << name;
    std::tm tm{};
    ASSERT_NE(strptime(stamp[1].str().c_str(), "%Y%m%d_%H%M%S", &tm), nullptr);
    // timegm reads the stamp as UTC. The zone set above is 14 hours ahead, so a stamp in local
    // time would be 50400 seconds off, far beyond the 600 allowed for a slow run.
    EXPECT_LT(std::abs(std::difftime(timegm(&tm), std::time(nullptr))), 600.0) << name;
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    written.push_back(path);

    const CommandOutput info = run_command("pdfinfo " + shell_quoted(path));
    ASSERT_EQ(info.status, 0) << info.out;
    const auto fields = info_fields(info.out);
    // The title is expected twice, in the PDF's metadata here and as the first line of its text
    // below. `at` throws when the key is missing, which fails the test.
    EXPECT_EQ(fields.at("Title"), c.lines.front()) << info.out;
    EXPECT_EQ(fields.at("Page size"), "595.276 x 841.89 pts (A4)") << info.out;
    // The final "-" sends the text to standard output, and the UTF-8 option makes the bullet come
    // out as the three bytes the cases expect.
    const CommandOutput text = run_command("pdftotext -enc UTF-8 " + shell_quoted(path) + " -");
    ASSERT_EQ(text.status, 0) << text.out;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = text.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << " in\n" << text.out;
      // Searching on from the end of each match enforces the order of the lines. A missing line
      // leaves the position alone, so the later ones are still checked.
      if (found != std::string::npos) at = found + line.size();
    }
  }
  std::vector<fs::path> in_folder;
  for (const auto& entry : fs::directory_iterator(exports)) in_folder.push_back(entry.path());
  // Directory order is unspecified, so both lists are sorted first. Their equality shows that each
  // export left one file and that nothing else, such as a temporary file, stayed behind.
  std::sort(in_folder.begin(), in_folder.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(in_folder, written);
  // Ordering by rowid gives the rows in the order they were added, one for each export.
  auto audit = sql("SELECT tool_name, status FROM tool_audit ORDER BY rowid");
  EXPECT_EQ(audit, (std::vector<std::vector<std::string>>{{"export_pdf", "executed"}, {"export_pdf", "executed"}}));
}

}  // namespace
}  // namespace lumra::chat::turn
