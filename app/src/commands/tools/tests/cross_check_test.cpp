// What other parts read back out of the tools: the chat turn's artifact
// parser over the create and edit texts, and the interface's tables page
// over a tool-written workbook as `get_spreadsheets` answers it (the
// fixture below is read by ui/src/engines/sheets/tool-workbook.test.ts).
#include <fstream>
#include <future>

#include "commands/chat/tool_result_artifact.h"
#include "commands/workspace/register.h"
#include "dispatch/dispatcher.h"
#include "state/app_handle.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// One tool call and the artifact expected from its result. The path that holds the id cannot stand
// in the table, since the id only exists once the tool has run.
struct ArtifactCase {
  const char* tool;
  json args;
  const char* kind;
  std::string href;  // "" for "/editor/{id}"
};

TEST_F(ToolTest, ArtifactsNameTheStoredItem) {
  // The titles hold a dash, digits and a letter outside ASCII, which must all pass through the
  // result sentence and the parser unchanged. Chart and diagram get the few extra arguments
  // without which they would fail.
  const ArtifactCase cases[] = {
      {"create_document", {{"title", "Plan for Q3 — draft"}}, "document", ""},
      {"create_chart_document", {{"title", "Sales 2024"}, {"labels", "a"}, {"values", "1"}}, "document", ""},
      {"create_diagram_document", {{"title", "Flow"}, {"content", "graph TD"}}, "document", ""},
      {"create_spreadsheet", {{"title", "Budget ü"}}, "spreadsheet", "/tables"},
      {"create_presentation", {{"title", "Pitch deck"}}, "presentation", "/documents"},
      {"create_note", {{"title", "Idea"}}, "note", "/notes"},
      {"write_note", {{"title", "Other idea"}}, "note", "/notes"},
  };
  for (const auto& c : cases) {
    const std::string result = run(c.tool, c.args);
    auto artifact = chat::artifact_from_result(c.tool, result);
    // Must stop the test here, because the lines below read through the artifact.
    ASSERT_TRUE(artifact) << c.tool << ": " << result;
    EXPECT_EQ(artifact->kind, c.kind);
    EXPECT_EQ(artifact->title, c.args["title"].get<std::string>()) << result;
    const std::string id = artifact->id;
    EXPECT_EQ(artifact->href, c.href.empty() ? "/editor/" + id : c.href);
    // The id is the stored item's, and the stored title matches.
    std::string stored_title;
    // The kind is wrapped in a string because comparing two char pointers would compare addresses.
    // One of the four lines applies for each case; if none did, the title would stay empty and the
    // comparison below would fail.
    if (std::string(c.kind) == "document") stored_title = store::doc_get(store(), id).value().title;
    if (std::string(c.kind) == "spreadsheet") stored_title = store::spreadsheet_get(store(), id).value().title;
    if (std::string(c.kind) == "presentation") stored_title = store::presentation_get(store(), id).value().title;
    if (std::string(c.kind) == "note") stored_title = store::note_get(store(), id).value().title;
    EXPECT_EQ(stored_title, artifact->title) << c.tool;
  }
  // The row count is read from the text of the answer alone, so this holds the sentence of
  // tool_create_spreadsheet and the parser together.
  const std::string sheet = run("create_spreadsheet", R"({"columns":["a"],"rows":[["1"],["2"],["3"]]})");
  EXPECT_EQ(chat::spreadsheet_rows_from_result(sheet), 3u);

  // Edits and writes into the open document name the document as stored.
  auto d = doc("Original");
  for (const char* tool : {"edit_document", "create_document"}) {
    context.open_document_id = d.id;
    const std::string result = run(tool, json{{"title", std::string("Retitled by ") + tool}, {"content", "x"}});
    auto artifact = chat::artifact_from_result(tool, result);
    ASSERT_TRUE(artifact) << result;
    EXPECT_EQ(artifact->id, d.id);
    EXPECT_EQ(artifact->title, store::doc_get(store(), d.id).value().title);
  }
}

// The workbook a tool writes and edits, as the tables page receives it.
TEST_F(ToolTest, ToolWrittenWorkbookFixtureForTheTablesPage) {
  // Mixes the kinds of values a model may send: numbers, booleans, null, an empty text, a nested
  // list, an object and a row that is no array. The fixture records how each of them is stored.
  const std::string made = run("create_spreadsheet",
                               R"({"title":"Tool sheet","columns":["Item",2024,true,null,"Note"],)"
                               R"("rows":[["Pens",3,1.5,false,"blue"],[null,"",0,null,"x"],"skipped",[["nested"],{"o":1},-7e-3]]})");
  ASSERT_TRUE(made.starts_with("Spreadsheet created: 'Tool sheet'")) << made;
  const std::string id = id_in(made);
  // A number replaces a text, null blanks a cell, and F1 and AA2 lie outside the five columns
  // created above. All four count as modified.
  ASSERT_EQ(run("edit_spreadsheet", json{{"spreadsheet_id", id}, {"updates", {{"B2", 42}, {"E3", nullptr}, {"F1", "Added"}, {"AA2", "far"}}}}),
            "Spreadsheet updated: 4 cells modified");

  // Sends the request through a real dispatcher, so the record has the form the interface receives
  // and not the one in the store. The commands must be registered before the table is moved into
  // the dispatcher.
  state::Runtime runtime;
  dispatch::CommandTable table;
  workspace::register_workspace_commands(table);
  dispatch::Dispatcher dispatcher(std::move(table), runtime);
  dispatcher.manage(app);
  std::promise<dispatch::Answer> answered;
  ASSERT_TRUE(dispatcher.invoke("get_spreadsheets", dispatch::Payload::json(json::object()),
                                [&](dispatch::Answer a) { answered.set_value(std::move(a)); }));
  // The answer comes through a callback, so the test blocks here until the promise is filled.
  auto answer = answered.get_future().get();
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(answer->size(), 1u);

  // Ids and times vary from run to run; fixed stand-ins keep the file stable.
  nlohmann::ordered_json record = (*answer)[0];
  record["id"] = "record-id";
  record["created_at"] = "2024-03-15T12:00:00+00:00";
  record["updated_at"] = "2024-03-15T12:00:00+00:00";
  record["data"]["activeSheetId"] = "sheet-id";
  record["data"]["sheets"][0]["id"] = "sheet-id";
  const std::string text = nlohmann::ordered_json::array({record}).dump(2) + "\n";
  // Checks that the edit with the number 42 was stored as text. This also holds in a run that
  // rewrites the fixture, where the comparison at the end has just been given its own text.
  ASSERT_NE(text.find("\"raw\": \"42\""), std::string::npos);

  // The environment variable goes before the path set when the test was built.
  const char* source = std::getenv("LUMRA_TEST_SOURCE_DIR");
  if (source == nullptr) source = LUMRA_SOURCE_DIR;
  const std::filesystem::path fixture = std::filesystem::path(source) / "ui/src/engines/sheets/tool-workbook.fixture.json";
  if (std::getenv("LUMRA_UPDATE_FIXTURES")) {
    // The stream is a temporary, so the file is closed at the end of this statement and can be
    // read back below.
    std::ofstream(fixture, std::ios::binary) << text;
  }
  std::ifstream in(fixture, std::ios::binary);
  // The extra parentheses keep this from being read as the declaration of a function. A fixture
  // that cannot be opened gives an empty text, which then fails the comparison.
  const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(committed, text) << "the tools now write another workbook: rerun with LUMRA_UPDATE_FIXTURES=1 and check "
                             << fixture << " with the interface's test";
}

}  // namespace
}  // namespace lumra::tools::testing
