// Spreadsheet commands: the link rules, the updated_at bump, scoped lists.
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

const std::vector<std::string> kSpreadsheetKeys = {"id",           "title",            "data",       "scope_id",
                                        "linked_doc_id", "linked_doc_title", "created_at", "updated_at"};

TEST_F(Workspace, CreateSpreadsheetAnswersWithoutALink) {
  std::string text = ok("create_spreadsheet_cmd", R"({"title":"Budget","data":{"sheets":[{"name":"S","b":1,"a":0}]}})");
  EXPECT_EQ(keys_in_order(text), kSpreadsheetKeys);
  EXPECT_NE(text.find(R"("data":{"sheets":[{"a":0,"b":1,"name":"S"}]})"), std::string::npos) << text;
  json s = json::parse(text);
  EXPECT_TRUE(s["scope_id"].is_null());
  EXPECT_TRUE(s["linked_doc_id"].is_null());
  EXPECT_TRUE(s["linked_doc_title"].is_null());
  EXPECT_EQ(s["created_at"], s["updated_at"]);
  EXPECT_EQ(error("create_spreadsheet_cmd", R"({"title":"t","data":{},"scopeId":"nope"})"), "Insert spreadsheet");
  EXPECT_EQ(value("get_spreadsheets").size(), 1u);
}

TEST_F(Workspace, UpdateSpreadsheetLinkRules) {
  json s = value("create_spreadsheet_cmd", R"({"title":"T","data":{"v":1}})");
  const std::string id = s["id"];
  auto old_time = [&] {
    sql("UPDATE spreadsheets SET updated_at = '2000-01-01T00:00:00+00:00' WHERE id = '" + id + "'");
  };

  // A title for the link without an id changes no link, but still bumps the time.
  old_time();
  json no_link = value("update_spreadsheet_cmd", R"({"id":)" + q(id) + R"(,"linkedDocTitle":"ignored"})");
  EXPECT_TRUE(no_link["linked_doc_id"].is_null());
  EXPECT_TRUE(no_link["linked_doc_title"].is_null());
  EXPECT_NE(no_link["updated_at"], "2000-01-01T00:00:00+00:00");

  // An id without a title links with the empty title.
  json linked = value("update_spreadsheet_cmd", R"({"id":)" + q(id) + R"(,"linkedDocId":"doc-1"})");
  EXPECT_EQ(linked["linked_doc_id"], "doc-1");
  EXPECT_EQ(linked["linked_doc_title"], "");
  linked = value("update_spreadsheet_cmd",
                 R"({"id":)" + q(id) + R"(,"linkedDocId":"doc-2","linkedDocTitle":"Report"})");
  EXPECT_EQ(linked["linked_doc_id"], "doc-2");
  EXPECT_EQ(linked["linked_doc_title"], "Report");

  // Only the id keeps title, data and link and moves it to the front.
  json other = value("create_spreadsheet_cmd", R"({"title":"Other","data":[]})");
  (void)other;
  old_time();
  json kept = value("update_spreadsheet_cmd", R"({"id":)" + q(id) + R"(,"data":null,"linkedDocId":null})");
  EXPECT_EQ(kept["title"], "T");
  EXPECT_EQ(kept["data"], json({{"v", 1}}));
  EXPECT_EQ(kept["linked_doc_id"], "doc-2");
  EXPECT_EQ(kept["linked_doc_title"], "Report");
  EXPECT_EQ(value("get_spreadsheets")[0]["id"], id);

  json retitled = value("update_spreadsheet_cmd", R"({"id":)" + q(id) + R"(,"title":"New","data":{"v":2}})");
  EXPECT_EQ(retitled["title"], "New");
  EXPECT_EQ(retitled["data"], json({{"v", 2}}));
}

TEST_F(Workspace, UnknownSpreadsheetIds) {
  EXPECT_EQ(error("update_spreadsheet_cmd", R"({"id":"nope","linkedDocId":"d"})"), "Fetch current spreadsheet");
  EXPECT_EQ(ok("delete_spreadsheet_cmd", R"({"id":"nope"})"), "null");
}

TEST_F(Workspace, GetSpreadsheetsByProject) {
  EXPECT_EQ(ok("get_spreadsheets"), "[]");
  json p = value("create_project", R"({"name":"P","description":"","domain":""})");
  json mine = value("create_spreadsheet_cmd", R"({"title":"mine","data":{},"scopeId":)" + q(p["id"]) + "}");
  value("create_spreadsheet_cmd", R"({"title":"loose","data":{}})");
  EXPECT_EQ(value("get_spreadsheets", R"({"scopeId":null})").size(), 2u);
  json scoped = value("get_spreadsheets", R"({"scopeId":)" + q(p["id"]) + "}");
  ASSERT_EQ(scoped.size(), 1u);
  EXPECT_EQ(scoped[0]["id"], mine["id"]);
  EXPECT_EQ(ok("get_spreadsheets", R"({"scopeId":"unknown"})"), "[]");
  EXPECT_EQ(ok("get_spreadsheets", R"({"scopeId":""})"), "[]");

  EXPECT_EQ(ok("delete_spreadsheet_cmd", R"({"id":)" + q(mine["id"]) + "}"), "null");
  EXPECT_EQ(ok("get_spreadsheets", R"({"scopeId":)" + q(p["id"]) + "}"), "[]");
}

}  // namespace
}  // namespace lumra::workspace::testing
