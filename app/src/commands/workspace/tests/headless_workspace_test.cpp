// The library commands as the interface reaches them: the real
// `lumra-ai --headless`, its loopback bridge and a database in a fresh
// data home.
#include <gtest/gtest.h>

#include "test_support/app_process.h"

namespace lumra::workspace::testing {
namespace {

using lumra::testing::AppProcess;
using nlohmann::json;

// A failed envelope becomes a marker string instead of an exception, so the comparison that uses
// it fails and prints it.
json ok_value(const json& envelope) { return envelope.at("ok") == true ? envelope.at("value") : json("<failed>"); }

TEST(HeadlessWorkspace, LibraryCommandsAnswerOverTheBridge) {
  // No seed here: the database that the next line looks for must have been created by the
  // program's own start.
  AppProcess app;
  EXPECT_TRUE(std::filesystem::exists(app.data_home() / "LUMRA" / "lumra.db"));

  json project = ok_value(app.ipc("create_project", R"({"name":"Thesis","description":"law","domain":"legal"})"));
  // Stops the test here if creation failed, since the id read next is needed by most later calls.
  ASSERT_TRUE(project.is_object()) << project;
  const std::string pid = project["id"];
  // A bare member without braces, so that it can be joined into the different argument objects
  // below.
  const std::string in = R"("scopeId":)" + json(pid).dump();

  json note = ok_value(app.ipc("create_note", R"({"title":"Idea","content":"first thought",)" + in + "}"));
  EXPECT_EQ(note["scope_id"], pid);
  json notes = ok_value(app.ipc("get_notes", "{" + in + "}"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]["preview"], "first thought");
  // A new note starts unpinned, so the first toggle answers true.
  EXPECT_EQ(ok_value(app.ipc("toggle_note_pin", R"({"id":)" + note["id"].dump() + "}")), true);

  json doc = ok_value(app.ipc("create_document", R"({"title":"Draft","docType":"essay","content":"h\u00e9llo"})"));
  EXPECT_EQ(ok_value(app.ipc("get_documents"))[0]["size_bytes"], 6);
  EXPECT_EQ(app.ipc("update_document", R"({"id":"missing","title":"x"})"),
            json({{"ok", false},
                  {"error",
                   "document 'missing' does not exist \u2014 look up the real document_id with list_documents before "
                   "editing"}}));
  EXPECT_EQ(app.ipc("get_document", R"({"id":"missing"})"), json({{"ok", false}, {"error", "Query returned no rows"}}));

  EXPECT_EQ(app.ipc("kv_set", R"({"namespace":"ui","key":"k","value":{"b":1,"a":2}})"), json({{"ok", true}, {"value", nullptr}}));
  // These json objects compare by key and value, so the changed order of a and b does not matter.
  EXPECT_EQ(ok_value(app.ipc("kv_get", R"({"namespace":"ui","key":"k"})")), json({{"a", 2}, {"b", 1}}));
  EXPECT_EQ(ok_value(app.ipc("get_auto_update")), true);
  // Surrounding white space is trimmed before the length is taken, leaving 11 characters, and the
  // extension is put in lower case.
  EXPECT_EQ(ok_value(app.ipc("extract_document", R"({"content":"  Hello world \n","ext":"PDF"})")),
            json({{"extension", "pdf"}, {"length", 11}, {"text", "Hello world"}}));
  // A whole value written as 5.0 is still refused: the number's JSON form decides, not its value.
  EXPECT_EQ(app.ipc("get_notes", R"({"limit":5.0})"),
            json({{"ok", false},
                  {"error", "invalid args `limit` for command `get_notes`: invalid type: floating point `5.0`, expected u32"}}));

  json sheet = ok_value(app.ipc("create_spreadsheet_cmd", R"({"title":"Budget","data":{"rows":[]},)" + in + "}"));
  ok_value(app.ipc("save_project_tasks", "{" + in + R"(,"tasks":[{"title":"read","done":false}]})"));
  EXPECT_EQ(ok_value(app.ipc("get_project_tasks", "{" + in + "}")), json::parse(R"([{"done":false,"title":"read"}])"));

  // Deleting the project removes its task list, but the note and the spreadsheet made in it
  // survive with a null scope_id, as the checks below show.
  EXPECT_EQ(app.ipc("delete_project", R"({"id":)" + json(pid).dump() + "}"), json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(ok_value(app.ipc("get_projects")), json::array());
  EXPECT_EQ(ok_value(app.ipc("get_project_tasks", "{" + in + "}")), json::array());
  EXPECT_TRUE(ok_value(app.ipc("get_spreadsheets"))[0]["scope_id"].is_null());
  EXPECT_TRUE(ok_value(app.ipc("get_notes"))[0]["scope_id"].is_null());
  (void)doc;
  (void)sheet;
}

}  // namespace
}  // namespace lumra::workspace::testing
