/*
 * Exercises the spreadsheet functions on the store that TempStore supplies, comparing the records
 * they answer with the rows that plain SQL reads back. Several tests also write rows or triggers
 * by SQL, to reach states such as workbook text that is not JSON or a refused statement. Failures
 * are compared by their exact phrase, so rewording one breaks a test here.
 */
#include <gtest/gtest.h>

#include "spreadsheets/spreadsheets.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class SpreadsheetsTest : public testing::TempStore {};

// The keys are out of order on purpose (name before cells, B1 before A1): nlohmann::json sorts
// object keys, so the stored text must come out as cells, name and A1, B1.
const nlohmann::json kWorkbook = nlohmann::json::parse(R"({"sheets":[{"name":"S1","cells":{"B1":2,"A1":1}}]})");

TEST_F(SpreadsheetsTest, CreateGetAndJsonForm) {
  auto s = spreadsheet_create(store, "Budget", kWorkbook, std::nullopt);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(text("SELECT data FROM spreadsheets"), R"({"sheets":[{"cells":{"A1":1,"B1":2},"name":"S1"}]})");
  auto got = spreadsheet_get(store, s->id);
  ASSERT_TRUE(got);
  EXPECT_EQ(to_json(*got).dump(), to_json(*s).dump());
  // Spelled out in full because to_json answers an ordered_json: this pins the order of the keys,
  // and that absent optionals are written as null instead of being dropped.
  EXPECT_EQ(to_json(*got).dump(),
            R"({"id":")" + s->id + R"(","title":"Budget","data":{"sheets":[{"cells":{"A1":1,"B1":2},"name":"S1"}]},)"
            R"("scope_id":null,"linked_doc_id":null,"linked_doc_title":null,"created_at":")" + s->created_at +
                R"(","updated_at":")" + s->updated_at + R"("})");
  EXPECT_EQ(spreadsheet_get(store, "nope").error(), "Query spreadsheet by id");

  // The stored text as written, unparsed, even when it is no JSON.
  auto text_form = spreadsheet_get_text(store, s->id);
  ASSERT_TRUE(text_form) << text_form.error();
  EXPECT_EQ(text_form->title, "Budget");
  EXPECT_EQ(text_form->data, R"({"sheets":[{"cells":{"A1":1,"B1":2},"name":"S1"}]})");
  sql("UPDATE spreadsheets SET data = 'not json'");
  EXPECT_EQ(spreadsheet_get_text(store, s->id)->data, "not json");
  EXPECT_EQ(spreadsheet_get_text(store, "nope").error(), "Query spreadsheet by id");
}

TEST_F(SpreadsheetsTest, FailurePhrases) {
  auto s = spreadsheet_create(store, "t", kWorkbook, std::nullopt);
  // The calls run while the vector is being filled, in the order listed; the loop below only
  // compares their outcomes.
  struct Case {
    const char* name;
    Status result;
    std::string phrase;
  };
  std::vector<Case> cases;
  // Drops the value and keeps the error, so results of different record types fit the one Status
  // field.
  auto as_status = [](auto r) -> Status {
    if (!r) return fail(r.error());
    return {};
  };
  // No scopes row with the id ghost exists, so the insert itself must be refused.
  cases.push_back({"create, unknown project",
                   as_status(spreadsheet_create(store, "t", kWorkbook, std::string("ghost"))), "Insert spreadsheet"});
  // The byte 0xff never occurs in valid UTF-8, so the JSON value can be built but dump() throws on
  // it.
  cases.push_back({"create, invalid UTF-8", as_status(spreadsheet_create(store, "t", std::string("\xff"), std::nullopt)),
                   "Serialize spreadsheet data"});
  cases.push_back({"import of a stored id",
                   as_status(spreadsheet_import(store, s->id, "dup", kWorkbook, std::nullopt, "a", "b")),
                   "Import spreadsheet"});
  cases.push_back({"update of an unknown id",
                   as_status(spreadsheet_update(store, "ghost", std::string("x"), std::nullopt, std::nullopt,
                                                std::nullopt)),
                   "Fetch current spreadsheet"});
  // The id is a stored one, so the fetch succeeds and the failure comes from turning the new data
  // into text. The phrase is that of merge_title_and_data and differs from the one for create.
  cases.push_back({"update, invalid UTF-8",
                   as_status(spreadsheet_update(store, s->id, std::nullopt, nlohmann::json("\xff"), std::nullopt,
                                                std::nullopt)),
                   "Serialize data"});
  for (auto& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error(), c.phrase) << c.name;
  }
  // None of the refused calls may leave a trace: the title is not the "dup" of the import, and
  // there is still one row.
  EXPECT_EQ(spreadsheet_get(store, s->id)->title, "t");
  EXPECT_EQ(count("SELECT COUNT(*) FROM spreadsheets"), 1);

  // The trigger aborts each UPDATE while reads still work, so the failure falls on the write step
  // and not on the fetch before it.
  sql("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON spreadsheets BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_EQ(spreadsheet_update(store, s->id, std::nullopt, std::nullopt, std::nullopt, std::nullopt).error(),
            "Update spreadsheet");
  // Giving a linked_doc_id selects the other failure phrase, even with no link title.
  EXPECT_EQ(spreadsheet_update(store, s->id, std::nullopt, std::nullopt, std::string("d"), std::nullopt).error(),
            "Update spreadsheet with doc link");
  // Must go before the title is changed by SQL below, as the trigger would abort that UPDATE too.
  sql("DROP TRIGGER temp.refuse");
  sql("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON spreadsheets BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_EQ(spreadsheet_delete(store, s->id).error(), "Delete spreadsheet");
  sql("DROP TRIGGER temp.refuse_delete");
  // x'41' is a blob, which SQLite keeps as a blob even in a text column. One such row fails the
  // whole list instead of being skipped.
  sql("UPDATE spreadsheets SET title = x'41'");
  EXPECT_EQ(spreadsheet_list(store).error(), "Collect rows");
  EXPECT_EQ(spreadsheet_get(store, s->id).error(), "Query spreadsheet by id");
  // With the table gone, preparing the statement already fails, which is what tells these phrases
  // from "Collect rows". It comes last because no later check could use the table.
  sql("DROP TABLE spreadsheets");
  EXPECT_EQ(spreadsheet_list(store).error(), "Prepare list query");
  EXPECT_EQ(spreadsheet_list_by_scope(store, "p").error(), "Prepare scope query");
}

TEST_F(SpreadsheetsTest, UpdateKeepsWhatIsNotGiven) {
  auto s = spreadsheet_create(store, "T", kWorkbook, std::nullopt);
  // The double space and the unsorted keys would be lost if the update parsed and rewrote the
  // text, giving {"a":2,"b":1}.
  sql("UPDATE spreadsheets SET data = '{\"b\": 1,  \"a\": 2}'");  // hand-written text, kept as it is
  auto same = spreadsheet_update(store, s->id, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(text("SELECT data FROM spreadsheets"), "{\"b\": 1,  \"a\": 2}");
  EXPECT_EQ(same->title, "T");
  // An update that is given nothing still stamps a new time.
  EXPECT_NE(same->updated_at, s->updated_at);

  // An empty string counts as given, so it replaces the title "T", where nullopt would keep it.
  // The link title left out here is stored as an empty string, not as null.
  auto linked = spreadsheet_update(store, s->id, std::string(""), std::nullopt, std::string("doc-1"), std::nullopt);
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->title, "");
  EXPECT_EQ(linked->linked_doc_id, "doc-1");
  EXPECT_EQ(to_json(*linked)["linked_doc_title"], "");
  // A link title without a link id is ignored; the link stays.
  auto kept = spreadsheet_update(store, s->id, std::nullopt, nlohmann::json::array(), std::nullopt,
                                 std::string("ignored"));
  EXPECT_EQ(kept->linked_doc_title, "");
  EXPECT_EQ(kept->data, nlohmann::json::array());

  sql("UPDATE spreadsheets SET data = 'garbage'");
  // Text that is not JSON does not fail the read: the record comes back with null data, both alone
  // and in the list.
  EXPECT_EQ(spreadsheet_get(store, s->id)->data, nullptr);
  EXPECT_EQ((*spreadsheet_list(store))[0].data, nullptr);
}

TEST_F(SpreadsheetsTest, ImportListsAndDelete) {
  // The scope row has to exist before the import, since an unknown scope is refused.
  sql("INSERT INTO scopes(id, name) VALUES ('p', 'P')");
  auto imported = spreadsheet_import(store, "legacy-1", "Old", kWorkbook, std::string("p"), "2020-01-01T00:00:00Z",
                                     "2020-01-02T00:00:00Z");
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(text("SELECT created_at || '|' || updated_at FROM spreadsheets"),
            "2020-01-01T00:00:00Z|2020-01-02T00:00:00Z");
  auto fresh = spreadsheet_create(store, "New", kWorkbook, std::nullopt);
  auto all = spreadsheet_list(store);
  ASSERT_EQ(all->size(), 2u);
  // The fresh record carries the current time and the imported one times from 2020, so the newer
  // comes first although it was inserted second.
  EXPECT_EQ((*all)[0].id, fresh->id);
  auto in_p = spreadsheet_list_by_scope(store, "p");
  ASSERT_EQ(in_p->size(), 1u);
  EXPECT_EQ((*in_p)[0].id, "legacy-1");
  ASSERT_TRUE(spreadsheet_delete(store, "legacy-1"));
  // Deleting an id that is already gone succeeds, so a delete can be repeated.
  ASSERT_TRUE(spreadsheet_delete(store, "legacy-1"));
  EXPECT_EQ(spreadsheet_list(store)->size(), 1u);
}

}  // namespace
}  // namespace lumra::store
