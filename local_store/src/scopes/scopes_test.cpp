/*
 * Exercises projects and their task lists on a temporary store: defaults, JSON form, partial
 * updates, deletion and error texts. Related notes, documents and conversations are put in by
 * plain SQL, and the effect of a delete is then counted in the tables. The legacy case opens and
 * migrates a store of its own, since it has to place an old notes table before the migration.
 */
#include <gtest/gtest.h>

#include "project_tasks/project_tasks.h"
#include "scopes/scopes.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class ScopesTest : public testing::TempStore {};

TEST_F(ScopesTest, CreateDefaultsAndJsonForm) {
  auto s = scope_create(store, "Thesis", "", "history", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->scope_type, "project");
  EXPECT_EQ(s->status, "active");
  EXPECT_FALSE(s->research_enabled);
  // The text is compared whole, so it fixes the key order, the nulls for an absent parent and
  // context, and the empty metadata object.
  EXPECT_EQ(to_json(*s).dump(),
            R"({"id":")" + s->id + R"(","name":"Thesis","description":"","domain":"history","scope_type":"project",)"
            R"("parent_id":null,"model_context":null,"research_enabled":false,"status":"active","metadata":{},)"
            R"("created_at":")" + s->created_at + R"(","updated_at":")" + s->updated_at + R"("})");
  auto got = scope_get(store, s->id);
  ASSERT_TRUE(got) << got.error();
  // scope_create answers from memory and scope_get from the row, so equal dumps prove that table
  // defaults such as metadata agree with the returned value.
  EXPECT_EQ(to_json(*got).dump(), to_json(*s).dump());

  auto child = scope_create(store, "Chapter", "d", "", std::string("area"), s->id, std::string("ctx"));
  ASSERT_TRUE(child);
  EXPECT_EQ(scope_get(store, child->id)->parent_id, s->id);
  // A parent that does not exist is refused by the database itself, and its message reaches the
  // caller unchanged. The next check finds two projects, not three.
  EXPECT_EQ(scope_create(store, "x", "", "", std::nullopt, std::string("ghost"), std::nullopt).error(),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(scope_list(store)->size(), 2u);
}

TEST_F(ScopesTest, UpdateFieldByField) {
  auto s = scope_create(store, "P", "", "", std::nullopt, std::nullopt, std::nullopt);
  auto unchanged = scope_update(store, s->id, {});
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->updated_at, s->updated_at);

  ScopeChanges status_only;
  status_only.status = "archived";
  auto st = scope_update(store, s->id, status_only);
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(st->status, "archived");
  EXPECT_EQ(st->name, "P");
  // The times must differ although the calls follow each other closely, so a time text in whole
  // seconds would not do here.
  EXPECT_NE(st->updated_at, s->updated_at);

  ScopeChanges all{"N", "D", "Dom", "Ctx", true, "active"};
  auto full = scope_update(store, s->id, all);
  ASSERT_TRUE(full);
  EXPECT_EQ(to_json(*full)["research_enabled"], true);
  EXPECT_EQ(full->model_context, "Ctx");
  EXPECT_EQ(scope_update(store, "ghost", all).error(), "Query returned no rows");

  // A failing field leaves the earlier ones unwritten.
  sql("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF status ON scopes BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The name is written before the status, so finding N after the refused status shows that the
  // name change was rolled back.
  ScopeChanges bad{"Other", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "x"};
  EXPECT_EQ(scope_update(store, s->id, bad).error(), "refused");
  EXPECT_EQ(scope_get(store, s->id)->name, "N");

  sql("UPDATE scopes SET metadata = 'garbage' WHERE id = '" + s->id + "'");
  EXPECT_EQ((*scope_list(store))[0].metadata, nlohmann::json::object());
  EXPECT_EQ(scope_get(store, "ghost").error(), "Query returned no rows");
}

TEST_F(ScopesTest, DeleteDetachesEverything) {
  auto p = scope_create(store, "P", "", "", std::nullopt, std::nullopt, std::nullopt);
  // The child project checks the parent link: it has to outlive its parent, with parent_id
  // cleared.
  auto child = scope_create(store, "C", "", "", std::nullopt, p->id, std::nullopt);
  const std::string id = p->id;
  sql("INSERT INTO notes(id, scope_id) VALUES ('n', '" + id + "')");
  sql("INSERT INTO documents(id, title, scope_id) VALUES ('d', 't', '" + id + "')");
  sql("INSERT INTO conversations(id, scope_id) VALUES ('c', '" + id + "')");
  ASSERT_TRUE(project_tasks_set(store, id, nlohmann::json::array({1})));
  EXPECT_EQ(scope_doc_count(store, id), 1);
  ASSERT_TRUE(scope_delete(store, id));
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE scope_id IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE scope_id IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM conversations WHERE scope_id IS NULL"), 1);
  EXPECT_FALSE(scope_get(store, child->id)->parent_id);
  EXPECT_FALSE(*project_tasks_get(store, id));
  EXPECT_EQ(scope_get(store, id).error(), "Query returned no rows");
  EXPECT_EQ(scope_doc_count(store, id), 0);
  // Deleting the same id again matches no rows and still succeeds.
  EXPECT_TRUE(scope_delete(store, id));
}

TEST(ScopesLegacy, DeleteDetachesNotesWithoutForeignKey) {
  auto dir = testing::make_temp_dir();
  auto store = open_at(dir / "lumra.db");
  ASSERT_TRUE(store);
  // An earlier layout: notes without scope_id, which migrate adds without a foreign key.
  ASSERT_TRUE(with_lock(*store, [](sqlite3* db) {
    return exec(db, "CREATE TABLE notes (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT 'Untitled', "
                    "content TEXT NOT NULL DEFAULT '', tags TEXT NOT NULL DEFAULT '[]', pinned INTEGER NOT NULL "
                    "DEFAULT 0, created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL "
                    "DEFAULT (datetime('now')))");
  }));
  ASSERT_TRUE(migrate(*store));
  auto p = scope_create(*store, "P", "", "", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(with_lock(*store, [&](sqlite3* db) {
    return exec(db, "INSERT INTO notes(id, scope_id) VALUES ('n', '" + p->id + "')");
  }));
  ASSERT_TRUE(scope_delete(*store, p->id));
  // Without a foreign key the database clears nothing by itself, so a zero here comes from the
  // explicit update in scope_delete.
  auto dangling = with_lock(*store, [](sqlite3* db) {
    auto st = Stmt::prepare(db, "SELECT COUNT(*) FROM notes WHERE scope_id IS NOT NULL");
    (void)st->first_row();
    return *st->i64(0);
  });
  EXPECT_EQ(dangling, 0);
  std::filesystem::remove_all(dir);
}

TEST_F(ScopesTest, ProjectTasks) {
  auto p = scope_create(store, "P", "", "", std::nullopt, std::nullopt, std::nullopt);
  auto none = project_tasks_get(store, p->id);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  // An empty list is a stored value and differs from no list: the first get gives none, the one
  // after this gives [].
  ASSERT_TRUE(project_tasks_set(store, p->id, nlohmann::json::array()));
  EXPECT_EQ(**project_tasks_get(store, p->id), nlohmann::json::array());
  auto tasks = nlohmann::json::parse(R"([{"title":"a","done":false}])");
  ASSERT_TRUE(project_tasks_set(store, p->id, tasks));
  EXPECT_EQ(**project_tasks_get(store, p->id), tasks);
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_tasks"), 1);
  // Keys come out sorted, done before title, because nlohmann::json keeps object keys in order.
  // The second set replaced the first list, so the row count above stays 1.
  EXPECT_EQ(text("SELECT tasks FROM project_tasks"), R"([{"done":false,"title":"a"}])");

  EXPECT_EQ(project_tasks_set(store, "ghost", tasks).error(), "Upsert project tasks");
  // The byte 0xff is not valid UTF-8, so the string cannot be written as JSON text and the call
  // answers with its serialising phrase.
  EXPECT_EQ(project_tasks_set(store, p->id, std::string("\xff")).error(), "Serialize project tasks");
  sql("UPDATE project_tasks SET tasks = 'nope'");
  EXPECT_EQ(project_tasks_get(store, p->id).error(), "Parse stored project tasks");
  sql("DROP TABLE project_tasks");
  EXPECT_EQ(project_tasks_get(store, p->id).error(), "Query project tasks");
}

}  // namespace
}  // namespace lumra::store
