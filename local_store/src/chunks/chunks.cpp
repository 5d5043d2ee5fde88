/*
 * Stores the text of notes and documents as ordered chunks and runs full-text searches over
 * chunks, notes and documents. The functions in detail take a raw connection and expect the caller
 * to hold the store's lock, so they can join a larger write; the others take the lock themselves.
 * Replacing chunks means deleting the source's old ones and inserting the new split, which needs a
 * transaction or savepoint around it to be all or nothing. Searches return hits in rank order, and
 * those for notes and documents cut each body down to a snippet.
 */
#include "chunks/chunks.h"

#include "chunks/text_chunks.h"
#include "common/text.h"
#include "store/ids.h"
#include "store/rows.h"
#include "store/sqlite.h"

namespace lumra::store {

namespace {
constexpr std::size_t kSnippetLen = 280;
constexpr int kRagLimit = 10;
}  // namespace

// ordered_json keeps keys in the order written here, where plain json would sort them.
nlohmann::ordered_json to_json(const ContentChunk& c) {
  return {{"id", c.id},       {"source_id", c.source_id}, {"source_type", c.source_type},
          {"chunk_index", c.chunk_index}, {"title", c.title}, {"content", c.content},
          {"created_at", c.created_at}};
}

nlohmann::ordered_json to_json(const NoteRagHit& h) {
  return {{"id", h.id}, {"title", h.title}, {"snippet", h.snippet}, {"updated_at", h.updated_at}};
}

nlohmann::ordered_json to_json(const DocRagHit& h) {
  return {{"id", h.id},
          {"title", h.title},
          {"doc_type", h.doc_type},
          {"snippet", h.snippet},
          {"updated_at", h.updated_at}};
}

namespace detail {

// Both id and type must match, so a note and a document that shared an id would keep separate
// chunks. A source without chunks simply deletes no rows.
Status delete_chunks_locked(sqlite3* db, std::string_view source_id, std::string_view source_type) {
  auto del = Stmt::prepare(db, "DELETE FROM content_chunks WHERE source_id = ?1 AND source_type = ?2");
  if (!del) return fail(del.error());
  del->bind(1, source_id).bind(2, source_type);
  return del->run();
}

// Opens no transaction of its own: the old chunks are deleted first, so a failed insert leaves a
// partial set unless the caller rolls back.
Result<std::vector<ContentChunk>> ingest_chunks_locked(sqlite3* db, std::string_view source_id,
                                                       std::string_view source_type, std::string_view title,
                                                       std::string_view content) {
  std::vector<ContentChunk> stored;
  // Blank content returns before the delete, so existing chunks stay. A caller that wants them
  // gone has to delete them, as rechunk_locked does.
  if (text::trim(content).empty()) return stored;
  std::string now = now_rfc3339();
  if (auto s = delete_chunks_locked(db, source_id, source_type); !s) return fail(s.error());
  auto ins = Stmt::prepare(db,
                           "INSERT INTO content_chunks (id, source_id, source_type, chunk_index, title, "
                           "content, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!ins) return fail(ins.error());
  auto pieces = split_chunks(content);
  // chunk_index counts from 0 in the order of the split, and all chunks of one call share the same
  // created_at.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    ContentChunk c{new_id(),           std::string(source_id), std::string(source_type), static_cast<std::int32_t>(i),
                   std::string(title), std::move(pieces[i]),   now};
    ins->reset();
    ins->bind(1, c.id).bind(2, c.source_id).bind(3, c.source_type).bind(4, c.chunk_index);
    ins->bind(5, c.title).bind(6, c.content).bind(7, c.created_at);
    if (auto s = ins->run(); !s) return fail(s.error());
    // Moved only after the insert has run, because the bindings above read from c.
    stored.push_back(std::move(c));
  }
  return stored;
}

// Returns nothing, so a failure to index is not reported and the caller's own write can go on.
// Each failure leaves before release(), which only a complete replacement reaches.
void rechunk_locked(sqlite3* db, std::string_view source_id, std::string_view source_type, std::string_view title,
                    std::string_view content) {
  // A savepoint works inside a transaction the caller already has open, where SQLite would reject
  // a second BEGIN.
  auto sp = Savepoint::begin(db);
  if (!sp) return;
  if (text::trim(content).empty()) {
    // A blank body leaves nothing to find: its old passages go too.
    if (!delete_chunks_locked(db, source_id, source_type)) return;
  } else if (!ingest_chunks_locked(db, source_id, source_type, title, content)) {
    return;
  }
  (void)sp->release();
}

// Deletes a row and its chunks together. `delete_sql` must take the id as ?1 and need no other
// value. As it begins its own transaction, it can't be called inside one. Nothing here checks that
// a row matched, so an unknown id is not reported as such.
Status delete_with_chunks_locked(sqlite3* db, std::string_view delete_sql, std::string_view source_id,
                                 std::string_view source_type) {
  auto txn = Transaction::begin(db);
  if (!txn) return fail(txn.error());
  auto st = Stmt::prepare(db, delete_sql);
  if (!st) return fail(st.error());
  st->bind(1, source_id);
  if (auto s = st->run(); !s) return s;
  // An error here returns before the commit, so the row's deletion isn't committed without that of
  // its chunks.
  if (auto s = delete_chunks_locked(db, source_id, source_type); !s) return s;
  return txn->commit();
}

}  // namespace detail

Result<std::vector<ContentChunk>> ingest_chunks(const LocalStore& store, std::string_view source_id,
                                                std::string_view source_type, std::string_view title,
                                                std::string_view content) {
  // Tested before locking, so blank content costs neither lock nor transaction; chunks already
  // stored for the source stay.
  if (text::trim(content).empty()) return std::vector<ContentChunk>{};
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<ContentChunk>> {
    // One transaction: the old chunks go only when all new ones are stored.
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    auto stored = detail::ingest_chunks_locked(db, source_id, source_type, title, content);
    if (!stored) return stored;
    if (auto s = txn->commit(); !s) return fail(s.error());
    return stored;
  });
}

// `query` goes to MATCH unchanged, so it must be valid full-text query syntax; a stray quote, for
// example, makes the search fail. Ordering by rank puts the best matches first.
Result<std::vector<ContentChunk>> chunk_search(const LocalStore& store, std::string_view query,
                                               std::uint32_t limit) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<ContentChunk>> {
    auto st = Stmt::prepare(db,
                            "SELECT c.id, c.source_id, c.source_type, c.chunk_index, c.title, c.content, "
                            "c.created_at FROM content_chunks_fts JOIN content_chunks c ON "
                            "content_chunks_fts.chunk_id = c.id WHERE content_chunks_fts MATCH ?1 "
                            "ORDER BY rank LIMIT ?2");
    if (!st) return fail(st.error());
    // Widened to 64 bits because a uint32 can exceed a signed 32-bit integer. A limit of 0 finds
    // nothing.
    st->bind(1, query).bind(2, static_cast<std::int64_t>(limit));
    return collect<ContentChunk>(*st, [](const Stmt& s) -> Result<ContentChunk> {
      Row r(s);
      // Column numbers follow the SELECT list and values follow the field order of ContentChunk,
      // so a change to either must be made in both. The row's error state is tested once, after
      // all reads.
      ContentChunk c{r.text(0), r.text(1), r.text(2), r.i32(3), r.text(4), r.text(5), r.text(6)};
      if (!r.ok()) return fail(r.error());
      return c;
    });
  });
}

// Uses the one string both to match and to place the snippet, which suits plain words.
Result<std::vector<NoteRagHit>> note_search_rag(const LocalStore& store, std::string_view query) {
  return note_search_rag(store, query, query);
}

// `match` is what SQLite evaluates and `snippet_words` only guides the excerpt, so query operators
// can be kept out of the snippet search. At most kRagLimit notes come back.
Result<std::vector<NoteRagHit>> note_search_rag(const LocalStore& store, std::string_view match,
                                                std::string_view snippet_words) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<NoteRagHit>> {
    auto st = Stmt::prepare(db,
                            "SELECT n.id, n.title, n.content, n.updated_at FROM notes_fts JOIN notes n ON "
                            "notes_fts.note_id = n.id WHERE notes_fts MATCH ?1 ORDER BY rank LIMIT ?2");
    if (!st) return fail(st.error());
    st->bind(1, match).bind(2, kRagLimit);
    return collect<NoteRagHit>(*st, [&](const Stmt& s) -> Result<NoteRagHit> {
      Row r(s);
      // The whole body is read from the notes table and cut here, so callers never receive the
      // full text.
      NoteRagHit h{r.text(0), r.text(1), extract_snippet(r.text(2), snippet_words, kSnippetLen), r.text(3)};
      if (!r.ok()) return fail(r.error());
      return h;
    });
  });
}

Result<std::vector<DocRagHit>> doc_search_rag(const LocalStore& store, std::string_view query) {
  return doc_search_rag(store, query, query);
}

// Works as the note search does, with the same limit and snippet length, but joins on doc_id and
// carries doc_type.
Result<std::vector<DocRagHit>> doc_search_rag(const LocalStore& store, std::string_view match,
                                              std::string_view snippet_words) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<DocRagHit>> {
    auto st = Stmt::prepare(db,
                            "SELECT d.id, d.title, d.doc_type, d.content, d.updated_at FROM documents_fts "
                            "JOIN documents d ON documents_fts.doc_id = d.id WHERE documents_fts MATCH ?1 "
                            "ORDER BY rank LIMIT ?2");
    if (!st) return fail(st.error());
    st->bind(1, match).bind(2, kRagLimit);
    return collect<DocRagHit>(*st, [&](const Stmt& s) -> Result<DocRagHit> {
      Row r(s);
      // doc_type takes column 2, so the body is column 3 here, one further than in the note
      // search.
      DocRagHit h{r.text(0), r.text(1), r.text(2), extract_snippet(r.text(3), snippet_words, kSnippetLen), r.text(4)};
      if (!r.ok()) return fail(r.error());
      return h;
    });
  });
}

}  // namespace lumra::store
