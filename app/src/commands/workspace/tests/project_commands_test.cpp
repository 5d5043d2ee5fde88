// Project and task-list commands, and what deleting a project does to the
// rest of the library.
#include "conversations/conversations.h"
#include "research/research.h"
#include "scopes/scopes.h"
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

// Both the key set and the sequence are compared with the raw answer of create_project.
const std::vector<std::string> kProjectKeys = {"id",       "name",   "description", "domain",     "scope_type", "parent_id",
                                        "model_context", "research_enabled", "status", "metadata", "created_at",
                                        "updated_at"};

TEST_F(Workspace, CreateProjectAnswersTheNewProject) {
  // Description and domain may be empty but not absent; the loop below leaves out one of the three
  // required keys at a time.
  std::string text = ok("create_project", R"({"name":"Thesis","description":"","domain":""})");
  EXPECT_EQ(keys_in_order(text), kProjectKeys);
  json p = json::parse(text);
  EXPECT_EQ(p["name"], "Thesis");
  EXPECT_EQ(p["scope_type"], "project");
  EXPECT_TRUE(p["parent_id"].is_null());
  EXPECT_TRUE(p["model_context"].is_null());
  EXPECT_EQ(p["research_enabled"], false);
  EXPECT_EQ(p["status"], "active");
  EXPECT_EQ(p["metadata"], json::object());
  EXPECT_EQ(p["created_at"], p["updated_at"]);
  // The list must give the project exactly as the create call answered it.
  EXPECT_EQ(value("get_projects"), json::array({p}));

  for (const char* args : {R"({"description":"","domain":""})", R"({"name":"n","domain":""})",
                           R"({"name":"n","description":""})"}) {
    EXPECT_NE(error("create_project", args).find("missing required key"), std::string::npos) << args;
  }
  // Still one project, so none of the refused calls stored a row.
  EXPECT_EQ(value("get_projects").size(), 1u);
}

TEST_F(Workspace, UpdateProjectWritesGivenFieldsOnly) {
  json p = value("create_project", R"({"name":"P","description":"d","domain":"law"})");
  const std::string id = p["id"];
  // An old, known time makes a bump visible even when the test runs within one tick of the clock.
  sql("UPDATE scopes SET updated_at = '2000-01-01T00:00:00+00:00', created_at = '2000-01-01T00:00:00+00:00'");
  // A null name counts as not given. That leaves nothing to write, so the time must stay as it
  // was.
  json same = value("update_project", R"({"id":)" + q(id) + R"(,"name":null})");
  EXPECT_EQ(same["updated_at"], "2000-01-01T00:00:00+00:00");
  EXPECT_EQ(same["name"], "P");

  // One real change is enough to set a new time, while the name and description that were not
  // given stay.
  json changed = value("update_project", R"({"id":)" + q(id) + R"(,"domain":"medicine","modelContext":""})");
  EXPECT_EQ(changed["name"], "P");
  EXPECT_EQ(changed["description"], "d");
  EXPECT_EQ(changed["domain"], "medicine");
  EXPECT_EQ(changed["model_context"], "");  // empty text, not null
  EXPECT_NE(changed["updated_at"], "2000-01-01T00:00:00+00:00");
  // Null means "not given" here as well, so it cannot turn the model context back into null; the
  // empty text set before stays.
  EXPECT_EQ(value("update_project", R"({"id":)" + q(id) + R"(,"modelContext":null})")["model_context"], "");

  // An unknown id fails the same way with and without a field to write, so the case with nothing
  // to write still has to look up the row.
  EXPECT_EQ(error("update_project", R"({"id":"nope"})"), "Query returned no rows");
  EXPECT_EQ(error("update_project", R"({"id":"nope","name":"x"})"), "Query returned no rows");
}

TEST_F(Workspace, GetProjectsNewestChangeFirst) {
  json a = value("create_project", R"({"name":"A","description":"","domain":""})");
  json b = value("create_project", R"({"name":"B","description":"","domain":""})");
  // Both projects get the same old time, so the update of A alone decides the order that follows.
  sql("UPDATE scopes SET updated_at = '2000-01-01T00:00:00+00:00'");
  value("update_project", R"({"id":)" + q(a["id"]) + R"(,"description":"now"})");
  json list = value("get_projects");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["name"], "A");
  EXPECT_EQ(list[1]["name"], "B");
}

TEST_F(Workspace, TaskListsRoundTripSortedAndReplaceWhole) {
  json p = value("create_project", R"({"name":"P","description":"","domain":""})");
  // This is a bare JSON member without braces, so that each call can add its tasks to it.
  const std::string at = R"("scopeId":)" + q(p["id"]);
  // A project that never had tasks saved answers an empty list, not null and not an error.
  EXPECT_EQ(ok("get_project_tasks", "{" + at + "}"), "[]");
  EXPECT_EQ(ok("save_project_tasks", "{" + at + R"(,"tasks":[{"title":"b","done":false,"id":"1"}]})"), "null");
  EXPECT_EQ(ok("get_project_tasks", "{" + at + "}"), R"([{"done":false,"id":"1","title":"b"}])");
  // A save replaces the whole list. Merging would have kept the task with id 1.
  ok("save_project_tasks", "{" + at + R"(,"tasks":[{"id":"2"}]})");
  EXPECT_EQ(ok("get_project_tasks", "{" + at + "}"), R"([{"id":"2"}])");
  // Any JSON value is stored as it is, null included.
  ok("save_project_tasks", "{" + at + R"(,"tasks":null})");
  // A stored null differs from no stored row: the first answers null, the second the empty list
  // seen above.
  EXPECT_EQ(ok("get_project_tasks", "{" + at + "}"), "null");
  // Saving tasks leaves the project's own time alone.
  EXPECT_EQ(value("get_projects")[0]["updated_at"], p["updated_at"]);

  // Saving needs an existing project and leaves no row behind when it fails, while reading the
  // tasks of an unknown project gives an empty list.
  EXPECT_EQ(error("save_project_tasks", R"({"scopeId":"nope","tasks":[]})"), "Upsert project tasks");
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_tasks WHERE scope_id = 'nope'"), 0);
  EXPECT_EQ(ok("get_project_tasks", R"({"scopeId":"nope"})"), "[]");

  // Stored tasks that cannot be parsed are reported as an error, so a damaged list is not mistaken
  // for an empty one.
  sql("UPDATE project_tasks SET tasks = '[broken'");
  EXPECT_EQ(error("get_project_tasks", "{" + at + "}"), "Parse stored project tasks");
}

TEST_F(Workspace, DeletingAProjectDetachesEveryFamilyAndDropsItsTasks) {
  json p = value("create_project", R"({"name":"P","description":"","domain":""})");
  const std::string pid = p["id"];
  // A bare JSON member again, appended to the arguments of each item that is to belong to the
  // project.
  const std::string in = R"("scopeId":)" + q(pid);
  json note = value("create_note", R"({"title":"n",)" + in + "}");
  json doc = value("create_document", R"({"title":"d","docType":"x",)" + in + "}");
  json sheet = value("create_spreadsheet_cmd", R"({"title":"s","data":{},)" + in + "}");
  json deck = value("create_presentation", R"({"title":"p","data":{},)" + in + "}");
  ok("save_project_tasks", "{" + in + R"(,"tasks":[1]})");
  // The conversation, the research entry and the child project are made through the store itself;
  // each call's error is printed if it fails, since the checks below need these rows.
  auto conv = store::conv_create(store(), "chat", "", false, pid);
  ASSERT_TRUE(conv) << conv.error();
  auto entry = store::research_add(store(), "search", pid, "q", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(entry) << entry.error();
  auto child = store::scope_create(store(), "child", "", "", std::string("project"), pid, std::nullopt);
  ASSERT_TRUE(child) << child.error();

  EXPECT_EQ(ok("delete_project", R"({"id":)" + q(pid) + "}"), "null");
  EXPECT_EQ(ok("delete_project", R"({"id":)" + q(pid) + "}"), "null");  // again: no error

  // The empty list alone proves little, because it is also the answer for a project without saved
  // tasks. The count shows that the row is gone.
  EXPECT_EQ(ok("get_project_tasks", "{" + in + "}"), "[]");
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_tasks"), 0);
  // Each of these tables holds exactly one row, made above. A count of 1 means the item survived
  // the project, and the 0 below means its link was cleared.
  for (const char* table : {"notes", "documents", "spreadsheets", "presentations", "conversations",
                            "research_entries"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 1) << table;
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE scope_id IS NOT NULL"), 0) << table;
  }
  // The child project had the deleted one as its parent, and no scope may keep pointing at a
  // parent that no longer exists.
  EXPECT_EQ(count("SELECT COUNT(*) FROM scopes WHERE parent_id IS NOT NULL"), 0);
  // The items are still listed, now without a project.
  EXPECT_TRUE(value("get_spreadsheets")[0]["scope_id"].is_null());
  EXPECT_TRUE(value("get_presentations")[0]["scope_id"].is_null());
  EXPECT_TRUE(value("get_notes")[0]["scope_id"].is_null());
  EXPECT_TRUE(value("get_document", R"({"id":)" + q(doc["id"]) + "}")["scope_id"].is_null());
  (void)note;
  (void)sheet;
  (void)deck;
}

}  // namespace
}  // namespace lumra::workspace::testing
