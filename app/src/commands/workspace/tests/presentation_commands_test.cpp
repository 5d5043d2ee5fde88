// Presentation commands: opaque data, echo on create, read-back on update.
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

// The raw answer is checked against this order, so both the set of keys and their sequence are
// fixed.
const std::vector<std::string> kPresentationKeys = {"id", "title", "data", "template_id", "scope_id", "created_at", "updated_at"};

TEST_F(Workspace, CreatePresentationEchoesItsDataSorted) {
  // The keys are given as b, a and y, x, and must come back sorted at both levels. The check reads
  // the raw text because a parsed value would hide the order. An empty title is accepted.
  std::string text = ok("create_presentation", R"({"title":"","data":{"b":1,"a":{"y":2,"x":1}}})");
  EXPECT_EQ(keys_in_order(text), kPresentationKeys);
  json p = json::parse(text);
  EXPECT_NE(text.find(R"("data":{"a":{"x":1,"y":2},"b":1})"), std::string::npos) << text;
  EXPECT_EQ(p["title"], "");
  EXPECT_TRUE(p["template_id"].is_null());
  EXPECT_TRUE(p["scope_id"].is_null());
  EXPECT_EQ(p["created_at"], p["updated_at"]);
  EXPECT_EQ(value("get_presentation", R"({"id":)" + q(p["id"]) + "}"), p);

  // On create, null is a value like others and is stored as the data. On update it means that no
  // data was given.
  json with_null = value("create_presentation", R"({"title":"n","data":null,"templateId":"tpl"})");
  EXPECT_TRUE(with_null["data"].is_null());
  EXPECT_EQ(with_null["template_id"], "tpl");
  EXPECT_TRUE(value("get_presentation", R"({"id":)" + q(with_null["id"]) + "}")["data"].is_null());
}

TEST_F(Workspace, CreatePresentationWithAnUnknownProjectCreatesNothing) {
  // The caller gets the name of the failed step, without the database's own message.
  EXPECT_EQ(error("create_presentation", R"({"title":"t","data":{},"scopeId":"nope"})"), "Insert presentation");
  EXPECT_EQ(ok("get_presentations"), "[]");
}

TEST_F(Workspace, UpdatePresentationKeepsWhatIsNotGivenAndMovesToTheFront) {
  json first = value("create_presentation", R"({"title":"first","data":{"slides":[1]}})");
  json second = value("create_presentation", R"({"title":"second","data":{"slides":[2]}})");
  // Backdating the first deck puts the second one in front, so a later change of place can come
  // only from the update.
  sql("UPDATE presentations SET updated_at = '2000-01-01T00:00:00+00:00' WHERE id = '" +
      first["id"].get<std::string>() + "'");
  EXPECT_EQ(value("get_presentations")[0]["title"], "second");

  // Null data keeps the stored slides, yet the call still sets a new updated_at, which is enough
  // to move the deck to the front.
  json touched = value("update_presentation", R"({"id":)" + q(first["id"]) + R"(,"data":null})");
  EXPECT_EQ(touched["title"], "first");
  EXPECT_EQ(touched["data"], json({{"slides", {1}}}));
  EXPECT_NE(touched["updated_at"], "2000-01-01T00:00:00+00:00");
  EXPECT_EQ(value("get_presentations")[0]["id"], first["id"]);

  json renamed = value("update_presentation", R"({"id":)" + q(second["id"]) + R"(,"title":"2nd","data":[true]})");
  EXPECT_EQ(renamed["title"], "2nd");
  EXPECT_EQ(renamed["data"], json::parse("[true]"));
}

TEST_F(Workspace, UnknownPresentationIds) {
  // Updating and reading need the row and name the step that missed it; deleting is content when
  // there is nothing to delete.
  EXPECT_EQ(error("update_presentation", R"({"id":"nope","title":"x"})"), "Fetch current presentation");
  EXPECT_EQ(error("get_presentation", R"({"id":"nope"})"), "Query presentation by id");
  EXPECT_EQ(ok("delete_presentation", R"({"id":"nope"})"), "null");
}

TEST_F(Workspace, StoredDataThatIsNoJsonReadsAsNull) {
  json p = value("create_presentation", R"({"title":"t","data":{"a":1}})");
  // The text is written past the commands, which store only JSON. Reading gives null for the data
  // instead of failing, so the record can still be opened and deleted.
  sql("UPDATE presentations SET data = 'not json' WHERE id = '" + p["id"].get<std::string>() + "'");
  EXPECT_TRUE(value("get_presentation", R"({"id":)" + q(p["id"]) + "}")["data"].is_null());
  EXPECT_EQ(ok("delete_presentation", R"({"id":)" + q(p["id"]) + "}"), "null");
  EXPECT_EQ(ok("get_presentations"), "[]");
}

}  // namespace
}  // namespace lumra::workspace::testing
