// Brings any database file, new or of an earlier layout, to the current
// schema. Safe to run at every start.
#include <sqlite3.h>

#include <string>

#include "store/local_store.h"
#include "store/log.h"
#include "store/schema.h"
#include "store/sqlite.h"

namespace lumra::store {

namespace {

// Marks one-time clean-ups that have run (PRAGMA user_version).
constexpr int kOrphanChunksCleaned = 1;

bool table_exists(sqlite3* db, std::string_view name) {
  auto stmt = Stmt::prepare(db, "SELECT COUNT(*) > 0 FROM sqlite_master WHERE type='table' AND name=?1");
  if (!stmt) return false;
  stmt->bind(1, name);
  if (!stmt->first_row()) return false;
  auto v = stmt->flag(0);
  return v && *v;
}

bool notes_has_scope_id(sqlite3* db) {
  auto stmt = Stmt::prepare(db, "PRAGMA table_info(notes)");
  if (!stmt) return false;
  while (true) {
    auto row = stmt->step();
    if (!row || !*row) return false;
    auto name = stmt->text(1);
    if (name && *name == "scope_id") return true;
  }
}

Result<std::int64_t> count(sqlite3* db, const std::string& sql) {
  auto stmt = Stmt::prepare(db, sql);
  if (!stmt) return fail(stmt.error());
  if (auto r = stmt->first_row(); !r) return fail(r.error());
  return stmt->i64(0);
}

bool schema_sql_is(sqlite3* db, std::string_view type, std::string_view name, std::string_view sql) {
  auto stmt = Stmt::prepare(db, "SELECT sql FROM sqlite_master WHERE type=?1 AND name=?2");
  if (!stmt) return false;
  stmt->bind(1, type).bind(2, name);
  if (!stmt->first_row()) return false;
  auto text = stmt->text(0);
  return text && *text == sql;
}

// True when the full-text table, its triggers and its rows match the source
// exactly, so that rebuilding it would give the same index.
bool fts_current(sqlite3* db, const schema::FtsTable& fts) {
  if (!schema_sql_is(db, "table", fts.name, fts.create)) return false;
  for (size_t i = 0; i + 1 < fts.triggers.size(); i += 2) {
    if (!schema_sql_is(db, "trigger", fts.triggers[i], fts.triggers[i + 1])) return false;
  }
  std::string src(fts.source), name(fts.name);
  auto rows = count(db, "SELECT COUNT(*) FROM " + src);
  auto indexed = count(db, "SELECT COUNT(*) FROM " + name + "_docsize");
  if (!rows || !indexed || *rows != *indexed) return false;
  auto missing = count(db, "SELECT COUNT(*) FROM " + src + " s WHERE NOT EXISTS (SELECT 1 FROM " + name +
                               "_docsize d WHERE d.id = s.rowid)");
  return missing && *missing == 0;
}

// Drops and recreates one full-text table with its triggers, then fills it
// from its source, all in one transaction so a failure keeps the old index.
Status rebuild_fts(sqlite3* db, const schema::FtsTable& fts) {
  auto txn = Transaction::begin(db);
  if (!txn) return fail(txn.error());
  std::string name(fts.name), src(fts.source), id_col(fts.id_column);
  for (size_t i = 0; i + 1 < fts.triggers.size(); i += 2) {
    if (auto s = exec(db, "DROP TRIGGER IF EXISTS " + std::string(fts.triggers[i])); !s) return s;
  }
  if (auto s = exec(db, "DROP TABLE IF EXISTS " + name); !s) return s;
  if (auto s = exec(db, fts.create); !s) return s;
  for (size_t i = 1; i < fts.triggers.size(); i += 2) {
    if (auto s = exec(db, fts.triggers[i]); !s) return s;
  }
  if (auto s = exec(db, "INSERT INTO " + name + "(rowid, title, content, " + id_col +
                            ") SELECT rowid, title, content, id FROM " + src);
      !s) {
    return s;
  }
  return txn->commit();
}

void rename_legacy_designs(sqlite3* db) {
  if (!table_exists(db, "designs") || table_exists(db, "presentations")) return;
  // Each step on its own; a failure leaves the rest to the table batches.
  (void)exec(db, "ALTER TABLE designs RENAME TO presentations");
  (void)exec(db, "DROP INDEX IF EXISTS idx_designs_updated");
  (void)exec(db, "DROP INDEX IF EXISTS idx_designs_scope");
  (void)exec(db, "CREATE INDEX idx_presentations_updated ON presentations(updated_at DESC)");
  (void)exec(db, "CREATE INDEX idx_presentations_scope ON presentations(scope_id)");
}

void add_legacy_columns(sqlite3* db) {
  // Fails harmlessly on tables that already have the column.
  (void)exec(db, "ALTER TABLE conversations ADD COLUMN message_count INTEGER NOT NULL DEFAULT 0");
  if (!notes_has_scope_id(db)) (void)exec(db, "ALTER TABLE notes ADD COLUMN scope_id TEXT");
  (void)exec(db, "CREATE INDEX IF NOT EXISTS idx_notes_scope ON notes(scope_id)");
}

// Earlier versions left the chunks of deleted notes and documents behind;
// remove them once.
Status clean_orphan_chunks(sqlite3* db) {
  auto version = count(db, "PRAGMA user_version");
  if (!version) return fail(version.error());
  if (*version >= kOrphanChunksCleaned) return {};
  auto txn = Transaction::begin(db);
  if (!txn) return fail(txn.error());
  if (auto s = exec(db,
                    "DELETE FROM content_chunks WHERE "
                    "(source_type = 'note' AND source_id NOT IN (SELECT id FROM notes)) OR "
                    "(source_type = 'document' AND source_id NOT IN (SELECT id FROM documents))");
      !s) {
    return s;
  }
  if (auto s = exec(db, "PRAGMA user_version = " + std::to_string(kOrphanChunksCleaned)); !s) return s;
  return txn->commit();
}

}  // namespace

Status migrate(LocalStore& store) {
  return with_lock(store, [](sqlite3* db) -> Status {
    rename_legacy_designs(db);
    {
      // One transaction for the tables: a new library is written once, not
      // once per table.
      auto txn = Transaction::begin(db);
      if (!txn) return fail(txn.error());
      for (auto batch : schema::table_batches()) {
        if (auto s = exec(db, batch); !s) return s;
      }
      if (auto s = exec(db, schema::kChunksTable); !s) return s;
      if (auto s = txn->commit(); !s) return s;
    }
    store_log()->info("Local store migrations complete");
    // The full-text tables used to be rebuilt at every start; rebuilding
    // only a table that is out of step gives the same index far faster.
    for (const auto& fts : schema::fts_tables()) {
      if (fts_current(db, fts)) continue;
      if (auto s = rebuild_fts(db, fts); !s) return s;
    }
    add_legacy_columns(db);
    return clean_orphan_chunks(db);
  });
}

}  // namespace lumra::store
