/*
 * Runs the presentation functions against a temporary store and checks both the returned values
 * and the raw table content. Raw SQL sets up states the functions do not produce themselves, such
 * as broken JSON, a blob in a text column, refusing triggers and a dropped table. Each of these
 * leads to one failure phrase, so the tests tie a phrase to the step that fails.
 */
#include <gtest/gtest.h>

#include "presentations/presentations.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class PresentationsTest : public testing::TempStore {};

// The keys are deliberately not in alphabetical order here; the stored text and the JSON form both
// show them sorted as elements, height, width.
const nlohmann::json kCanvas = nlohmann::json::parse(R"({"width":800,"height":600,"elements":[]})");

TEST_F(PresentationsTest, CreateGetListAndJsonForm) {
  // The scope must exist before a presentation can name it, as the "ghost" case below shows.
  sql("INSERT INTO scopes(id, name) VALUES ('p', 'P')");
  auto a = presentation_create(store, "Deck", kCanvas, std::nullopt, std::nullopt);
  auto b = presentation_create(store, "Flyer", kCanvas, std::string("tpl-1"), std::string("p"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(text("SELECT data FROM presentations WHERE id = '" + a->id + "'"),
            R"({"elements":[],"height":600,"width":800})");
  EXPECT_EQ(to_json(*presentation_get(store, a->id)).dump(),
            R"({"id":")" + a->id + R"(","title":"Deck","data":{"elements":[],"height":600,"width":800},)"
            R"("template_id":null,"scope_id":null,"created_at":")" + a->created_at + R"(","updated_at":")" +
                a->updated_at + R"("})");
  auto all = presentation_list(store);
  ASSERT_EQ(all->size(), 2u);
  // The flyer was created last, so its later updated_at puts it before the deck.
  EXPECT_EQ((*all)[0].id, b->id);
  EXPECT_EQ((*all)[0].template_id, "tpl-1");
  EXPECT_EQ(presentation_get(store, "nope").error(), "Query presentation by id");
  EXPECT_EQ(presentation_create(store, "x", kCanvas, std::nullopt, std::string("ghost")).error(),
            "Insert presentation");
  // The byte 0xff is never valid in UTF-8, so the data fails to serialize before the INSERT is
  // tried.
  EXPECT_EQ(presentation_create(store, "x", std::string("\xff"), std::nullopt, std::nullopt).error(),
            "Serialize presentation data");
}

TEST_F(PresentationsTest, UpdateKeepsWhatIsNotGiven) {
  auto p = presentation_create(store, "Deck", kCanvas, std::nullopt, std::nullopt);
  // The spacing and key order differ from what serializing would give, {"a":2,"z":1}. If a
  // title-only update parsed and rewrote the data, the comparison below would catch it.
  sql("UPDATE presentations SET data = '{\"z\":1, \"a\":2}'");
  auto t = presentation_update(store, p->id, std::string("Renamed"), std::nullopt);
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(text("SELECT data FROM presentations"), "{\"z\":1, \"a\":2}");
  auto d = presentation_update(store, p->id, std::nullopt, nlohmann::json::object());
  EXPECT_EQ(d->title, "Renamed");
  EXPECT_EQ(d->data, nlohmann::json::object());
  auto none = presentation_update(store, p->id, std::nullopt, std::nullopt);
  // An update with nothing to change still writes a new updated_at.
  EXPECT_NE(none->updated_at, d->updated_at);
  EXPECT_EQ(presentation_update(store, "ghost", std::string("x"), std::nullopt).error(), "Fetch current presentation");
  // The failed update must not have inserted a row for the unknown id.
  EXPECT_EQ(count("SELECT COUNT(*) FROM presentations WHERE title = 'x'"), 0);
  EXPECT_EQ(presentation_update(store, p->id, std::nullopt, nlohmann::json("\xff")).error(), "Serialize data");

  sql("UPDATE presentations SET data = 'garbage'");
  EXPECT_EQ(presentation_get(store, p->id)->data, nullptr);
  // The trigger lets the fetch succeed and makes only the write fail, which reaches the phrase of
  // the UPDATE step.
  sql("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON presentations BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_EQ(presentation_update(store, p->id, std::nullopt, std::nullopt).error(), "Update presentation");
  sql("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON presentations BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_EQ(presentation_delete(store, p->id).error(), "Delete presentation");
  // The delete trigger has to go before the real delete; the update trigger can stay, as no update
  // follows.
  sql("DROP TRIGGER temp.refuse_delete");
  EXPECT_EQ(presentation_exists(store, p->id), true);
  ASSERT_TRUE(presentation_delete(store, p->id));
  EXPECT_EQ(presentation_exists(store, p->id), false);
  // Deleting the same id a second time matches no row and still succeeds.
  ASSERT_TRUE(presentation_delete(store, p->id));
  // x'41' is a blob, not text, so created_at cannot be read and this one row fails the list.
  sql("INSERT INTO presentations(id, title, created_at, updated_at) VALUES ('bad', 'b', x'41', 'x')");
  EXPECT_EQ(presentation_list(store).error(), "Collect rows");
  // Without the table the statement cannot even be prepared, so the phrase changes from collecting
  // to preparing.
  sql("DROP TABLE presentations");
  EXPECT_EQ(presentation_list(store).error(), "Prepare list query");
}

}  // namespace
}  // namespace lumra::store
