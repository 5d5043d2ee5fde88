// Spreadsheet commands: the link rules, the updated_at bump, scoped lists.
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

// Raw answers from the create call and from the text form of the list are both held to this order.
const std::vector<std::string> kSpreadsheetKeys = {"id",           "title",            "data",       "scope_id",
                                        "linked_doc_id", "linked_doc_title", "created_at", "updated_at"};

TEST_F(Workspace, CreateSpreadsheetAnswersWithoutALink) {
  // The inner keys are sent as name, b, a and must come back as a, b, name, so sorting reaches
  // objects inside arrays.
  std::string text = ok("create_spreadsheet_cmd", R"({"title":"Budget","data":{"sheets":[{"name":"S","b":1,"a":0}]}})");
  EXPECT_EQ(keys_in_order(text), kSpreadsheetKeys);
  EXPECT_NE(text.find(R"("data":{"sheets":[{"a":0,"b":1,"name":"S"}]})"), std::string::npos) << text;
  json s = json::parse(text);
  EXPECT_TRUE(s["scope_id"].is_null());
  EXPECT_TRUE(s["linked_doc_id"].is_null());
  EXPECT_TRUE(s["linked_doc_title"].is_null());
  EXPECT_EQ(s["created_at"], s["updated_at"]);
  // The failed insert must leave no row; the count below still finds only the first sheet.
  EXPECT_EQ(error("create_spreadsheet_cmd", R"({"title":"t","data":{},"scopeId":"nope"})"), "Insert spreadsheet");
  EXPECT_EQ(value("get_spreadsheets").size(), 1u);
}

TEST_F(Workspace, UpdateSpreadsheetLinkRules) {
  json s = value("create_spreadsheet_cmd", R"({"title":"T","data":{"v":1}})");
  const std::string id = s["id"];
  // Resets the time to a known old value, so that an update's bump can be seen and other sheets
  // count as newer.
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
  // The test creates no document with this id, and the link is still accepted: the id is stored as
  // given.
  EXPECT_EQ(linked["linked_doc_id"], "doc-1");
  EXPECT_EQ(linked["linked_doc_title"], "");
  linked = value("update_spreadsheet_cmd",
                 R"({"id":)" + q(id) + R"(,"linkedDocId":"doc-2","linkedDocTitle":"Report"})");
  EXPECT_EQ(linked["linked_doc_id"], "doc-2");
  EXPECT_EQ(linked["linked_doc_title"], "Report");

  // Only the id keeps title, data and link and moves it to the front.
  json other = value("create_spreadsheet_cmd", R"({"title":"Other","data":[]})");
  (void)other;
  // With the old time back on this sheet, the one just created is newer and would lead the list.
  old_time();
  // Nulls count as not given, so this changes no content. The new time alone brings the sheet back
  // to the front.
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
  // Updating needs the current row and names the step that failed, while deleting an unknown id is
  // no error.
  EXPECT_EQ(error("update_spreadsheet_cmd", R"({"id":"nope","linkedDocId":"d"})"), "Fetch current spreadsheet");
  EXPECT_EQ(ok("delete_spreadsheet_cmd", R"({"id":"nope"})"), "null");
}

TEST_F(Workspace, GetSpreadsheetsByProject) {
  EXPECT_EQ(ok("get_spreadsheets"), "[]");
  json p = value("create_project", R"({"name":"P","description":"","domain":""})");
  json mine = value("create_spreadsheet_cmd", R"({"title":"mine","data":{},"scopeId":)" + q(p["id"]) + "}");
  value("create_spreadsheet_cmd", R"({"title":"loose","data":{}})");
  // A null scope means no filter, so the sheet without a project is listed as well.
  EXPECT_EQ(value("get_spreadsheets", R"({"scopeId":null})").size(), 2u);
  json scoped = value("get_spreadsheets", R"({"scopeId":)" + q(p["id"]) + "}");
  // A project's list holds just its own sheets. Those without a project stay out, unlike in
  // get_notes, which adds them.
  ASSERT_EQ(scoped.size(), 1u);
  EXPECT_EQ(scoped[0]["id"], mine["id"]);
  EXPECT_EQ(ok("get_spreadsheets", R"({"scopeId":"unknown"})"), "[]");
  // The empty string is an id that matches no project, not a way to ask for the whole list.
  EXPECT_EQ(ok("get_spreadsheets", R"({"scopeId":""})"), "[]");

  EXPECT_EQ(ok("delete_spreadsheet_cmd", R"({"id":)" + q(mine["id"]) + "}"), "null");
  EXPECT_EQ(ok("get_spreadsheets", R"({"scopeId":)" + q(p["id"]) + "}"), "[]");
}

// The page's list: every record as the plain list gives it, but each
// workbook as its stored JSON text, which parses to the listed value.
TEST_F(Workspace, GetSpreadsheetsWithDataAsText) {
  json p = value("create_project", R"({"name":"P","description":"","domain":""})");
  value("create_spreadsheet_cmd", R"({"title":"loose","data":{"sheets":[{"cells":{"A1":{"raw":"1"}}}],"b":1,"a":0}})");
  // This workbook is a JSON string whose content is not JSON. Its stored text therefore has quotes
  // around it, and handing out the bare content would fail to parse below.
  value("create_spreadsheet_cmd", R"({"title":"as text","data":"{not json","scopeId":)" + q(p["id"]) + "}");
  const std::string scope = R"("scopeId":)" + q(p["id"]);
  // The same comparison runs on the whole list and on the project's list, so the text form has to
  // follow the scope filter too.
  for (const auto& [plain_args, text_args] : {std::pair<std::string, std::string>{"{}", R"({"dataAsText":true})"},
                                              {"{" + scope + "}", "{" + scope + R"(,"dataAsText":true})"}}) {
    json plain = value("get_spreadsheets", plain_args);
    std::string text = ok("get_spreadsheets", text_args);
    json listed = json::parse(text);
    // The loop below indexes both lists by the same i, so the test stops here if their lengths
    // differ.
    ASSERT_EQ(listed.size(), plain.size()) << text;
    for (size_t i = 0; i < listed.size(); ++i) {
      ASSERT_TRUE(listed[i]["data"].is_string()) << text;
      // One parse of the text must give the plain value. Text that was encoded twice would parse
      // to a string instead of the workbook.
      EXPECT_EQ(json::parse(listed[i]["data"].get<std::string>()), plain[i]["data"]);
      // With the data taken out of both copies, the remaining fields must be equal, so the flag
      // may change nothing but the form of the data.
      json rest = listed[i];
      rest.erase("data");
      json expected = plain[i];
      expected.erase("data");
      EXPECT_EQ(rest, expected);
    }
    EXPECT_EQ(keys_in_order(nlohmann::ordered_json::parse(text)[0].dump()), kSpreadsheetKeys) << text;
  }
  // An explicit false must give the same list as leaving the flag out.
  EXPECT_EQ(value("get_spreadsheets", R"({"dataAsText":false})"), value("get_spreadsheets"));
}

// A save of the cells written since the stored copy: the stored record
// stays whole, with those cells changed and every other kept.
TEST_F(Workspace, UpdateSpreadsheetWithCellChanges) {
  json made = value("create_spreadsheet_cmd",
                    R"({"title":"T","data":{"title":"T","sheets":[)"
                    R"({"id":"a","name":"A","cells":{"A1":{"raw":"1"},"A2":{"raw":"2","format":{"bold":true}},"A3":{"raw":"3"}}},)"
                    R"({"id":"b","name":"B","cells":{"B1":{"raw":"x"}}}]}})");
  const std::string id = made["id"];
  // The save below sends this stamp as expectedUpdatedAt, which lets the command tell whether the
  // sheet changed in between.
  const std::string stamp = made["updated_at"];
  // Reads the data back through the plain list, so the checks do not depend on what the update
  // answered. Without a match it gives null, which would fail the comparisons.
  auto stored_data = [&] {
    for (const auto& s : value("get_spreadsheets"))
      if (s["id"] == id) return s["data"];
    return json();
  };
  // Sheet a without its cells and with their changes; sheet b whole, with new cells; a new title.
  std::string text = ok("update_spreadsheet_cmd",
                        json{{"id", id},
                             {"title", "T2"},
                             {"expectedUpdatedAt", stamp},
                             {"data", {{"title", "T2"},
                                       {"sheets", {{{"id", "a"}, {"name", "A renamed"}}, {{"id", "b"}, {"name", "B"}, {"cells", {{"C1", {{"raw", "c"}}}}}}}}}},
                             {"cellChanges", {{"a", {{"A1", {{"raw", "one"}}}, {"A3", nullptr}, {"A9", {{"raw", "9"}}}}}, {"b", {{"B1", nullptr}}}}}}
                            .dump());
  // A save with cell changes answers its data as JSON text, and that text must parse to what is
  // now stored.
  json answered = json::parse(text);
  ASSERT_TRUE(answered["data"].is_string()) << text;
  EXPECT_EQ(json::parse(answered["data"].get<std::string>()), stored_data());
  EXPECT_EQ(answered["title"], "T2");
  // The save sets a new stamp, so a further save has to send this one and not the first.
  EXPECT_NE(answered["updated_at"], stamp);
  // In sheet a, A1 is replaced, null removes A3, A9 is added, and A2 keeps its value and format
  // though it was never sent. Sheet b came with its own cells, so C1 stands there and the stored
  // B1 is gone. The new sheet name and title come from the data sent.
  EXPECT_EQ(stored_data(), json::parse(R"({"title":"T2","sheets":[)"
                                       R"({"id":"a","name":"A renamed","cells":{"A1":{"raw":"one"},"A2":{"raw":"2","format":{"bold":true}},"A9":{"raw":"9"}}},)"
                                       R"({"id":"b","name":"B","cells":{"C1":{"raw":"c"}}}]})"));

  // Refused, and nothing written: a stale stamp, a sheet the stored workbook lacks, changes without data.
  const json before = stored_data();
  const std::string now = answered["updated_at"];
  // Builds a save that would write "lost" into A1, so a refused save that wrote anyway would
  // change the stored data.
  auto patch = [&](const std::string& expected, const std::string& sheet) {
    return json{{"id", id}, {"expectedUpdatedAt", expected}, {"data", {{"sheets", {{{"id", sheet}}}}}},
                {"cellChanges", {{sheet, {{"A1", {{"raw", "lost"}}}}}}}}
        .dump();
  };
  // The sheet exists and only the stamp is old, so this refusal comes from the stamp.
  EXPECT_EQ(error("update_spreadsheet_cmd", patch(stamp, "a")),
            "Changed elsewhere: the stored spreadsheet is newer than the copy being saved.");
  // The stamp is current and only the sheet id is unknown. Its cells were not sent whole, so there
  // is nothing stored to apply the change to.
  EXPECT_EQ(error("update_spreadsheet_cmd", patch(now, "zz")), "Stored cells not found");
  // Cell changes are applied on top of a workbook sent along, so they cannot come alone, not even
  // as an empty set.
  EXPECT_EQ(error("update_spreadsheet_cmd", json{{"id", id}, {"cellChanges", {{"a", json::object()}}}}.dump()),
            "cellChanges needs data");
  // One comparison covers all three refusals: none of them may have changed the workbook.
  EXPECT_EQ(stored_data(), before);
}

}  // namespace
}  // namespace lumra::workspace::testing
