/*
 * Checks that `migrate` gives the same schema and a matching full-text index whatever state the
 * file was in. One fixture builds on TempStore and looks at the current schema: fresh, migrated
 * again, or with a damaged index. The other opens an empty file, writes an older layout into it by
 * hand and only then migrates, so the order of open, setup and migrate is the point of those
 * tests. Results are read back with plain SQL, mostly from sqlite_master and the tables
 * themselves.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "store/local_store.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

using testing::TempStore;

// Collects from sqlite_master, so for "table" the answer also holds the virtual tables and the
// shadow tables FTS5 makes for them, and for "index" the automatic ones behind primary keys.
std::set<std::string> names(TempStore& t, LocalStore& store, const std::string& type) {
  (void)t;
  return with_lock(store, [&](sqlite3* db) {
    std::set<std::string> out;
    auto st = Stmt::prepare(db, "SELECT name FROM sqlite_master WHERE type = ?1");
    st->bind(1, type);
    while (*st->step()) out.insert(*st->text(0));
    return out;
  });
}

// The tests on this fixture use the tables without calling `migrate` first, so they rely on
// TempStore handing over a store that is already migrated.
class MigrateTest : public TempStore {
 protected:
  std::set<std::string> of(const std::string& type) { return names(*this, store, type); }
  std::set<std::string> plain_tables() {
    std::set<std::string> out;
    for (const auto& n : of("table")) {
      // FTS5 keeps its data in ordinary tables named after the virtual one: notes_fts brings
      // notes_fts_data, notes_fts_docsize and others. The first test drops those, the second drops
      // notes_fts itself, which leaves the tables the schema declares directly.
      bool shadow = n.find("_fts_") != std::string::npos || n.ends_with("_fts");
      if (!shadow) out.insert(n);
    }
    return out;
  }
};

// Tables and triggers are compared as whole sets, so adding one to the schema means adding it here
// too. Indexes are looked up one by one, because the set also holds SQLite's automatic
// sqlite_autoindex_ entries.
TEST_F(MigrateTest, FreshFileGetsTheWholeSchema) {
  const std::set<std::string> tables = {"kv", "notes", "documents", "scopes", "conversations",
                                        "messages", "feedback", "research_entries", "tool_audit",
                                        "reward_audit", "spreadsheets", "presentations", "project_tasks",
                                        "content_chunks"};
  EXPECT_EQ(plain_tables(), tables);
  auto all = of("table");
  for (const char* fts : {"documents_fts", "notes_fts", "content_chunks_fts"}) EXPECT_TRUE(all.count(fts)) << fts;
  const std::set<std::string> triggers = {"documents_ai", "documents_ad", "documents_au", "notes_ai", "notes_ad",
                                          "notes_au", "chunks_ci", "chunks_cd", "chunks_cu"};
  EXPECT_EQ(of("trigger"), triggers);
  auto indexes = of("index");
  for (const char* idx :
       {"idx_kv_namespace", "idx_notes_updated", "idx_notes_pinned", "idx_notes_scope", "idx_docs_updated",
        "idx_docs_scope", "idx_docs_type", "idx_scopes_updated", "idx_scopes_domain", "idx_convs_updated",
        "idx_msgs_conv", "idx_feedback_synced", "idx_research_created", "idx_research_scope",
        "idx_research_saved", "idx_tool_audit_status", "idx_tool_audit_created", "idx_tool_audit_hallucinated",
        "idx_reward_audit_synced", "idx_reward_audit_intent", "idx_spreadsheets_updated",
        "idx_spreadsheets_scope", "idx_presentations_updated", "idx_presentations_scope",
        "idx_project_tasks_updated", "idx_chunks_source"}) {
    EXPECT_TRUE(indexes.count(idx)) << idx;
  }
}

TEST_F(MigrateTest, SecondRunKeepsEverything) {
  sql("INSERT INTO notes(id, title, content) VALUES ('n1', 'Budget', 'planned spend')");
  sql("INSERT INTO documents(id, title, content) VALUES ('d1', 'Report', 'quarterly numbers')");
  // A snapshot of the schema text. Automatic indexes have a null `sql`, which makes the joined
  // value null, and group_concat skips it.
  auto before = text("SELECT group_concat(name || ':' || sql, '|') FROM sqlite_master ORDER BY name");
  ASSERT_TRUE(migrate(store));
  EXPECT_EQ(text("SELECT group_concat(name || ':' || sql, '|') FROM sqlite_master ORDER BY name"), before);
  // One match means the second run neither lost the row nor indexed it twice. The default FTS5
  // tokenizer folds case, so 'budget' finds 'Budget'.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes_fts WHERE notes_fts MATCH 'budget'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents_fts WHERE documents_fts MATCH 'quarterly'"), 1);
}

// Writes to the full-text tables directly, past the triggers, so that they no longer agree with
// their sources. Before the second `migrate`, notes has 2 rows against 1 in its index, and
// documents has 1 against 2. The differing counts make `fts_current` answer false, and both tables
// are rebuilt.
TEST_F(MigrateTest, FullTextDriftIsRepairedAtNextStart) {
  sql("INSERT INTO notes(id, title, content) VALUES ('n1', 'one', 'alpha'), ('n2', 'two', 'beta')");
  sql("INSERT INTO documents(id, title, content) VALUES ('d1', 'doc', 'gamma')");
  // Lost rows, an extra row, and a row that took a lost row's place.
  sql("DELETE FROM notes_fts WHERE note_id = 'n1'");
  sql("INSERT INTO documents_fts(title, content, doc_id) VALUES ('ghost', 'gamma', 'nope')");
  sql("DELETE FROM documents_fts WHERE doc_id = 'd1'");
  sql("INSERT INTO documents_fts(title, content, doc_id) VALUES ('ghost2', 'delta', 'nope2')");
  ASSERT_TRUE(migrate(store));
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes_fts WHERE notes_fts MATCH 'alpha'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes_fts"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents_fts"), 1);
  EXPECT_EQ(text("SELECT doc_id FROM documents_fts WHERE documents_fts MATCH 'gamma'"), "d1");
  // The rebuild drops the table and refills it from documents, so rows without a source vanish
  // rather than being merged.
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents_fts WHERE documents_fts MATCH 'delta'"), 0);
}

// A database written by an earlier layout, built statement by statement.
class LegacyTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing::make_temp_dir(); }
  // The store is a local of the test body, so its connection is already closed when the folder is
  // removed.
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Opens the file and runs `setup` without migrating, so the test decides what `migrate` finds.
  // The returned copy shares the connection with the local one and keeps it open.
  LocalStore open_with(const std::string& setup) {
    auto s = open_at(dir / "lumra.db");
    EXPECT_TRUE(s) << s.error();
    auto r = with_lock(*s, [&](sqlite3* db) { return exec(db, setup); });
    EXPECT_TRUE(r) << r.error();
    return *s;
  }
  // Answers -2 when the query does not compile and -1 when it gives no row. Neither can equal an
  // expected count, so a broken query fails the test instead of passing as 0.
  std::int64_t count(LocalStore& s, const std::string& q) {
    return with_lock(s, [&](sqlite3* db) -> std::int64_t {
      auto st = Stmt::prepare(db, q);
      if (!st) return -2;
      if (!st->first_row()) return -1;
      return *st->i64(0);
    });
  }
  std::filesystem::path dir;
};

// With no presentations table present, `migrate` renames designs before the table batches run. The
// row p1 must come through, which shows the table was renamed and not made anew. SQLite keeps
// index names when a table is renamed, so the old indexes have to be dropped and created under
// their new names.
TEST_F(LegacyTest, DesignsBecomePresentations) {
  auto store = open_with(R"(
    CREATE TABLE designs (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT 'Untitled Presentation',
      data TEXT NOT NULL DEFAULT '{}', template_id TEXT, scope_id TEXT,
      created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT (datetime('now')));
    CREATE INDEX idx_designs_updated ON designs(updated_at DESC);
    CREATE INDEX idx_designs_scope ON designs(scope_id);
    INSERT INTO designs(id, title) VALUES ('p1', 'Flyer');)");
  ASSERT_TRUE(migrate(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM presentations WHERE id = 'p1' AND title = 'Flyer'"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'designs'"), 0);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'idx_designs_%'"), 0);
  EXPECT_EQ(count(store,
                  "SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                  "('idx_presentations_updated', 'idx_presentations_scope')"),
            2);
}

// When both tables exist the rename is skipped and no rows are copied: designs keeps its 1 row and
// presentations stays at 0.
TEST_F(LegacyTest, DesignsLeftAloneWhenPresentationsExist) {
  auto store = open_with(R"(
    CREATE TABLE designs (id TEXT PRIMARY KEY, title TEXT);
    INSERT INTO designs VALUES ('old', 'kept');
    CREATE TABLE presentations (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT 'Untitled Presentation',
      data TEXT NOT NULL DEFAULT '{}', template_id TEXT, scope_id TEXT,
      created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT (datetime('now')));)");
  ASSERT_TRUE(migrate(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM designs"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM presentations"), 0);
}

// CREATE TABLE IF NOT EXISTS passes over these two tables, so their new columns can come only from
// the ALTER statements in `add_legacy_columns`. The old notes_fts has the same CREATE text as
// today's, but the notes_ai trigger is missing, and that alone makes `fts_current` ask for a
// rebuild.
TEST_F(LegacyTest, OldTablesGetTheirNewColumns) {
  auto store = open_with(R"(
    CREATE TABLE notes (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT 'Untitled',
      content TEXT NOT NULL DEFAULT '', tags TEXT NOT NULL DEFAULT '[]', pinned INTEGER NOT NULL DEFAULT 0,
      created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT (datetime('now')));
    INSERT INTO notes(id, title, content) VALUES ('n1', 'Old note', 'kept body');
    CREATE TABLE conversations (id TEXT PRIMARY KEY, title TEXT, context TEXT NOT NULL DEFAULT 'general',
      deep_think INTEGER NOT NULL DEFAULT 0, scope_id TEXT, quality_score INTEGER,
      flagged_for_training INTEGER NOT NULL DEFAULT 0, metadata TEXT NOT NULL DEFAULT '{}',
      created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT (datetime('now')));
    INSERT INTO conversations(id, title) VALUES ('c1', 'Old chat');
    -- the earlier full-text layout, keyed on the id column
    CREATE VIRTUAL TABLE notes_fts USING fts5(title, content, note_id UNINDEXED);
    CREATE TRIGGER notes_ad AFTER DELETE ON notes BEGIN DELETE FROM notes_fts WHERE note_id = old.id; END;)");
  ASSERT_TRUE(migrate(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM pragma_table_info('notes') WHERE name = 'scope_id'"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_notes_scope'"), 1);
  // The DEFAULT 0 of the added column fills in rows written before it existed.
  EXPECT_EQ(count(store, "SELECT message_count FROM conversations WHERE id = 'c1'"), 0);
  // The note was inserted before any full-text table existed, so only the fill step of the rebuild
  // can have indexed it.
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM notes_fts WHERE notes_fts MATCH 'kept'"), 1);
  // The new triggers keep the index in step.
  with_lock(store, [](sqlite3* db) { return exec(db, "DELETE FROM notes WHERE id = 'n1'"); });
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM notes_fts"), 0);
  ASSERT_TRUE(migrate(store));  // and a second run is fine
}

// The first `migrate` already sets user_version to 1, so the setup puts it back to 0 to make the
// clean-up run again. Of the four chunks, c1 has a live note and c4 has a type the clean-up does
// not look at, so both stay; c2 and c3 point at a missing note and document and go, leaving 2.
TEST_F(LegacyTest, OrphanChunksAreRemovedOnce) {
  auto store = open_with("");
  ASSERT_TRUE(migrate(store));
  // Simulate a file of an earlier version: chunks of a deleted note, clean-up not yet run.
  auto setup = with_lock(store, [](sqlite3* db) {
    return exec(db, R"(
      INSERT INTO notes(id, title, content) VALUES ('live', 't', 'body');
      INSERT INTO content_chunks(id, source_id, source_type, chunk_index, content) VALUES
        ('c1', 'live', 'note', 0, 'body'), ('c2', 'gone', 'note', 0, 'old'),
        ('c3', 'gone-doc', 'document', 0, 'old'), ('c4', 'x', 'other', 0, 'kept');
      PRAGMA user_version = 0;)");
  });
  ASSERT_TRUE(setup) << setup.error();
  ASSERT_TRUE(migrate(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM content_chunks"), 2);
  // The clean-up deletes from content_chunks alone; the chunks_cd trigger takes the matching
  // full-text rows away.
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM content_chunks_fts WHERE content_chunks_fts MATCH 'old'"), 0);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM content_chunks WHERE id IN ('c1', 'c4')"), 2);
  // Later runs leave rows alone.
  with_lock(store, [](sqlite3* db) {
    return exec(db, "INSERT INTO content_chunks(id, source_id, source_type, chunk_index) VALUES ('c5', 'gone', 'note', 0)");
  });
  // c5 is an orphan as well, but user_version is 1 again, so it stays and the count goes from 2 to
  // 3.
  ASSERT_TRUE(migrate(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM content_chunks"), 3);
}

// A failed full-text step must hand SQLite's own message to the caller and keep the tables
// committed before it.
TEST_F(LegacyTest, FailedFullTextStepAnswersTheEngineError) {
  // A view where a full-text table belongs cannot be dropped as a table.
  auto store = open_with("CREATE VIEW documents_fts AS SELECT 1 AS x");
  auto ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  // Opening the store has already logged a line, so the logger is registered by now. The ring is
  // added after that and sees only what `migrate` writes.
  auto logger = spdlog::get("local_store::store");
  ASSERT_TRUE(logger);
  logger->sinks().push_back(ring);
  auto r = migrate(store);
  // The logger is shared by the whole process, so the ring comes off before the first assertion
  // that could end the test early.
  logger->sinks().pop_back();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "use DROP VIEW to delete view documents_fts");
  // The tables were made and logged before the full-text step failed.
  auto lines = ring->last_formatted();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Local store migrations complete"), std::string::npos);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'spreadsheets'"), 1);
}

// Deleting scope p clears `scope_id` in six tables and `parent_id` in the child scope, while its
// project_tasks row is deleted with it. The conversation survives that, so its message goes only
// when the conversation itself is deleted.
TEST_F(MigrateTest, ForeignKeysDetachOrDeleteDependants) {
  sql(R"(
    INSERT INTO scopes(id, name) VALUES ('p', 'Project'), ('child', 'Child');
    UPDATE scopes SET parent_id = 'p' WHERE id = 'child';
    INSERT INTO notes(id, scope_id) VALUES ('n', 'p');
    INSERT INTO documents(id, title, scope_id) VALUES ('d', 't', 'p');
    INSERT INTO conversations(id, scope_id) VALUES ('c', 'p');
    INSERT INTO messages(id, conversation_id, ordinal, role) VALUES ('m', 'c', 0, 'user');
    INSERT INTO research_entries(id, scope_id) VALUES ('r', 'p');
    INSERT INTO spreadsheets(id, scope_id) VALUES ('s', 'p');
    INSERT INTO presentations(id, scope_id) VALUES ('pr', 'p');
    INSERT INTO project_tasks(scope_id) VALUES ('p');
    DELETE FROM scopes WHERE id = 'p';)");
  for (const char* table : {"notes", "documents", "conversations", "research_entries", "spreadsheets",
                            "presentations"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE scope_id IS NULL"), 1) << table;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM scopes WHERE id = 'child' AND parent_id IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_tasks"), 0);
  sql("DELETE FROM conversations WHERE id = 'c'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0);
}

}  // namespace
}  // namespace lumra::store
