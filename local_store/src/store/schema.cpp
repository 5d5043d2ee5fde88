/*
 * Holds the SQL text of the current schema as data; nothing here runs it. `migrate` executes the
 * table batches, then the chunks table, in one transaction, and afterwards compares each full-text
 * entry with what the file contains, rebuilding those that differ. That order matters, because the
 * full-text triggers attach to tables the earlier steps create. The table statements can be
 * repeated on an existing file, while the full-text ones would fail there and so need the old
 * objects dropped first.
 */
#include "store/schema.h"

namespace lumra::store::schema {

// One string for each table together with its indexes, run in list order. IF NOT EXISTS leaves a
// table that is already there as it is, so a column added here reaches new files only; older files
// also need an ALTER TABLE in `migrate`. An index on such a column must not be created here
// either: on an older file the column is still missing at this point, the batch fails, and
// `migrate` stops with the whole transaction undone.
const std::vector<std::string_view>& table_batches() {
  // notes and documents refer to scopes before it is created, which SQLite accepts, as it looks up
  // the parent table only when rows change. Deleting a scope clears the reference in rows that can
  // stand alone, but takes its project_tasks row along, as messages go with their conversation.
  // The default times are UTC text such as 2024-01-31 09:05:00, whose byte order is also time
  // order, so the `updated_at` and `created_at` indexes sort correctly. The index with a WHERE
  // clause holds just the rows with that status.
  static const std::vector<std::string_view> batches = {
      R"(CREATE TABLE IF NOT EXISTS kv (
  namespace TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  PRIMARY KEY (namespace, key)
);
CREATE INDEX IF NOT EXISTS idx_kv_namespace ON kv(namespace);)",

      // idx_notes_scope comes last in migrate: a legacy notes table may
      // still lack the scope_id column here.
      R"(CREATE TABLE IF NOT EXISTS notes (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL DEFAULT 'Untitled',
  content TEXT NOT NULL DEFAULT '',
  tags TEXT NOT NULL DEFAULT '[]',
  pinned INTEGER NOT NULL DEFAULT 0,
  scope_id TEXT REFERENCES scopes(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_notes_updated ON notes(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_notes_pinned ON notes(pinned DESC, updated_at DESC);)",

      R"(CREATE TABLE IF NOT EXISTS documents (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  doc_type TEXT NOT NULL DEFAULT 'text',
  status TEXT NOT NULL DEFAULT 'draft',
  content TEXT NOT NULL DEFAULT '',
  scope_id TEXT REFERENCES scopes(id) ON DELETE SET NULL,
  tags TEXT NOT NULL DEFAULT '[]',
  metadata TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_docs_updated ON documents(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_docs_scope ON documents(scope_id);
CREATE INDEX IF NOT EXISTS idx_docs_type ON documents(doc_type);)",

      R"(CREATE TABLE IF NOT EXISTS scopes (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  domain TEXT NOT NULL DEFAULT '',
  scope_type TEXT NOT NULL DEFAULT 'project',
  parent_id TEXT REFERENCES scopes(id) ON DELETE SET NULL,
  model_context TEXT,
  research_enabled INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',
  metadata TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_scopes_updated ON scopes(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_scopes_domain ON scopes(domain);)",

      R"(CREATE TABLE IF NOT EXISTS conversations (
  id TEXT PRIMARY KEY,
  title TEXT,
  context TEXT NOT NULL DEFAULT 'general',
  deep_think INTEGER NOT NULL DEFAULT 0,
  scope_id TEXT REFERENCES scopes(id) ON DELETE SET NULL,
  quality_score INTEGER,
  flagged_for_training INTEGER NOT NULL DEFAULT 0,
  message_count INTEGER NOT NULL DEFAULT 0,
  metadata TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_convs_updated ON conversations(updated_at DESC);)",

      R"(CREATE TABLE IF NOT EXISTS messages (
  id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL,
  role TEXT NOT NULL,
  content TEXT,
  tool_calls_json TEXT,
  tool_call_id TEXT,
  image_url TEXT,
  thinking TEXT,
  metadata TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_msgs_conv ON messages(conversation_id, ordinal);)",

      R"(CREATE TABLE IF NOT EXISTS feedback (
  id TEXT PRIMARY KEY,
  prompt TEXT NOT NULL,
  response TEXT NOT NULL,
  rating TEXT NOT NULL CHECK(rating IN ('pass', 'fail')),
  scope_domain TEXT NOT NULL DEFAULT '',
  doc_type TEXT NOT NULL DEFAULT '',
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_feedback_synced ON feedback(synced, created_at);)",

      R"(CREATE TABLE IF NOT EXISTS research_entries (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL DEFAULT 'search',
  scope_id TEXT REFERENCES scopes(id) ON DELETE SET NULL,
  query TEXT NOT NULL DEFAULT '',
  url TEXT,
  title TEXT,
  snippet TEXT,
  saved INTEGER NOT NULL DEFAULT 0,
  tags TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_research_created ON research_entries(created_at DESC);
CREATE INDEX IF NOT EXISTS idx_research_scope ON research_entries(scope_id);
CREATE INDEX IF NOT EXISTS idx_research_saved ON research_entries(saved, created_at);)",

      R"(CREATE TABLE IF NOT EXISTS tool_audit (
  id TEXT PRIMARY KEY,
  tool_name TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'executed',
  block_reason TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_tool_audit_status ON tool_audit(status);
CREATE INDEX IF NOT EXISTS idx_tool_audit_created ON tool_audit(created_at DESC);
CREATE INDEX IF NOT EXISTS idx_tool_audit_hallucinated ON tool_audit(tool_name, status) WHERE status = 'hallucinated';)",

      R"(CREATE TABLE IF NOT EXISTS reward_audit (
  id TEXT PRIMARY KEY,
  intent_class TEXT NOT NULL DEFAULT 'tool',
  tool_name TEXT,
  fired_tool INTEGER NOT NULL DEFAULT 0,
  right_tool INTEGER NOT NULL DEFAULT 0,
  canonical INTEGER NOT NULL DEFAULT 0,
  invented INTEGER NOT NULL DEFAULT 0,
  confirm_present INTEGER NOT NULL DEFAULT 0,
  casual_no_tool INTEGER NOT NULL DEFAULT 0,
  reward REAL NOT NULL DEFAULT 0,
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_reward_audit_synced ON reward_audit(synced, created_at);
CREATE INDEX IF NOT EXISTS idx_reward_audit_intent ON reward_audit(intent_class);)",

      R"(CREATE TABLE IF NOT EXISTS spreadsheets (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL DEFAULT 'Untitled',
  data TEXT NOT NULL DEFAULT '{}',
  scope_id TEXT REFERENCES scopes(id) ON DELETE SET NULL,
  linked_doc_id TEXT,
  linked_doc_title TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_spreadsheets_updated ON spreadsheets(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_spreadsheets_scope ON spreadsheets(scope_id);)",

      R"(CREATE TABLE IF NOT EXISTS presentations (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL DEFAULT 'Untitled Presentation',
  data TEXT NOT NULL DEFAULT '{}',
  template_id TEXT,
  scope_id TEXT REFERENCES scopes(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_presentations_updated ON presentations(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_presentations_scope ON presentations(scope_id);)",

      R"(CREATE TABLE IF NOT EXISTS project_tasks (
  scope_id TEXT PRIMARY KEY REFERENCES scopes(id) ON DELETE CASCADE,
  tasks TEXT NOT NULL DEFAULT '[]',
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_project_tasks_updated ON project_tasks(updated_at DESC);)",
  };
  // The list is built once, on the first call, and lives until the program ends, so callers may
  // keep the reference. Its views point at string literals and own nothing.
  return batches;
}

// Kept apart from the batches, but run by `migrate` in the same transaction, and needed before the
// content_chunks_fts entry below can be built. `source_id` names a row of notes or of documents
// depending on `source_type`, so it carries no foreign key. Deleting a note therefore does not
// remove its chunks through the schema; whoever deletes the source has to delete them too. The
// index on both columns serves finding the chunks of one source.
const std::string_view kChunksTable = R"(CREATE TABLE IF NOT EXISTS content_chunks (
  id TEXT PRIMARY KEY,
  source_id TEXT NOT NULL,
  source_type TEXT NOT NULL,
  chunk_index INTEGER NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_chunks_source ON content_chunks(source_id, source_type);)";

// The full-text row of a source row shares its rowid, so the triggers find
// it by rowid instead of scanning the full-text table for the id column.
const std::vector<FtsTable>& fts_tables() {
  // Each entry gives the full-text table, its source, its id column, the CREATE text, and then the
  // triggers as a flat list: name at 0, SQL at 1, name at 2, and so on. `fts_current` compares
  // these texts exactly with sqlite_master, so changing even a space makes the next `migrate`
  // rebuild that index, which is also how an edit reaches existing files. SQLite does not store IF
  // NOT EXISTS or a closing semicolon; with either one added here the texts would never match and
  // every start would rebuild.
  static const std::vector<FtsTable> tables = {
      {"documents_fts", "documents", "doc_id",
       "CREATE VIRTUAL TABLE documents_fts USING fts5(title, content, doc_id UNINDEXED)",
       {"documents_ai",
        "CREATE TRIGGER documents_ai AFTER INSERT ON documents BEGIN INSERT INTO documents_fts(rowid, title, "
        "content, doc_id) VALUES (new.rowid, new.title, new.content, new.id); END",
        "documents_ad",
        "CREATE TRIGGER documents_ad AFTER DELETE ON documents BEGIN DELETE FROM documents_fts WHERE rowid = "
        "old.rowid; END",
        "documents_au",
        "CREATE TRIGGER documents_au AFTER UPDATE ON documents BEGIN DELETE FROM documents_fts WHERE rowid = "
        "old.rowid; INSERT INTO documents_fts(rowid, title, content, doc_id) VALUES (new.rowid, new.title, "
        "new.content, new.id); END"}},
      {"notes_fts", "notes", "note_id",
       "CREATE VIRTUAL TABLE notes_fts USING fts5(title, content, note_id UNINDEXED)",
       {"notes_ai",
        "CREATE TRIGGER notes_ai AFTER INSERT ON notes BEGIN INSERT INTO notes_fts(rowid, title, content, "
        "note_id) VALUES (new.rowid, new.title, new.content, new.id); END",
        "notes_ad",
        "CREATE TRIGGER notes_ad AFTER DELETE ON notes BEGIN DELETE FROM notes_fts WHERE rowid = old.rowid; END",
        "notes_au",
        "CREATE TRIGGER notes_au AFTER UPDATE ON notes BEGIN DELETE FROM notes_fts WHERE rowid = old.rowid; "
        "INSERT INTO notes_fts(rowid, title, content, note_id) VALUES (new.rowid, new.title, new.content, "
        "new.id); END"}},
      {"content_chunks_fts", "content_chunks", "chunk_id",
       "CREATE VIRTUAL TABLE content_chunks_fts USING fts5(title, content, chunk_id UNINDEXED)",
       {"chunks_ci",
        "CREATE TRIGGER chunks_ci AFTER INSERT ON content_chunks BEGIN INSERT INTO content_chunks_fts(rowid, "
        "title, content, chunk_id) VALUES (new.rowid, new.title, new.content, new.id); END",
        "chunks_cd",
        "CREATE TRIGGER chunks_cd AFTER DELETE ON content_chunks BEGIN DELETE FROM content_chunks_fts WHERE "
        "rowid = old.rowid; END",
        "chunks_cu",
        "CREATE TRIGGER chunks_cu AFTER UPDATE ON content_chunks BEGIN DELETE FROM content_chunks_fts WHERE "
        "rowid = old.rowid; INSERT INTO content_chunks_fts(rowid, title, content, chunk_id) VALUES "
        "(new.rowid, new.title, new.content, new.id); END"}},
  };
  // `migrate` takes the entries in this order, each rebuild in its own transaction, and stops at
  // the first failure, so indexes rebuilt earlier stay. A source table needs the columns `id`,
  // `title` and `content`, because the refill selects them by name. UNINDEXED keeps the id
  // readable in a search result without making it searchable. The update triggers delete by the
  // old rowid and insert with the new one, so the index follows even when the rowid itself
  // changes.
  return tables;
}

}  // namespace lumra::store::schema
