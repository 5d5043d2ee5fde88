/*
 * Creates, reads, changes, lists and searches notes, and keeps each note's retrieval chunks in
 * step with its body. The public functions take the lock and work on the handle it gives them; the
 * helpers ending in _locked expect the caller to hold it already. Creating a note or changing its
 * text runs in a transaction, so the row and its chunks are committed together. note_update and
 * note_set_scope first read the stored updated_at, which proves that the note exists and is what
 * the next stamp is worked out from. Listing and searching share one row reader.
 */
#include "notes/notes.h"

#include "chunks/chunks.h"
#include "common/text.h"
#include "store/ids.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"
#include "store/write_stamp.h"

namespace lumra::store {

namespace {

constexpr std::size_t kPreviewChars = 120;
constexpr int kSearchLimit = 50;
// Stored as source_type with each chunk of a note. With another value, the chunks already stored
// would no longer be found when their note is re-chunked or deleted.
constexpr std::string_view kNoteSource = "note";

// Reads by position, so both queries that use it must select id, title, content, pinned, scope_id
// and updated_at in this order. Errors gather in the Row and are looked at once after the last
// read. The preview is cut by characters, not bytes: from 300 two-byte letters it keeps 120, which
// is 240 bytes.
Result<NoteSummary> read_summary(const Stmt& st) {
  Row r(st);
  NoteSummary s{r.text(0), r.text(1), std::string(text::first_chars(r.text(2), kPreviewChars)), r.flag(3), r.opt_text(4),
                r.text(5)};
  if (!r.ok()) return fail(r.error());
  return s;
}

Result<Note> get_note_locked(sqlite3* db, std::string_view id) {
  auto st = Stmt::prepare(db,
                          "SELECT title, content, tags, pinned, scope_id, created_at, updated_at FROM notes "
                          "WHERE id = ?1");
  if (!st) return fail(st.error());
  st->bind(1, id);
  // The id is not selected but taken from the argument, so column 0 is the title. Tags are read
  // leniently: text that is not a list made up of strings, such as ["a",1], gives an empty list
  // and not an error.
  return first<Note>(*st, [&](const Stmt& s) -> Result<Note> {
    Row r(s);
    Note n{std::string(id), r.text(0),     r.text(1), parse_string_list(r.text(2)),
           r.flag(3),       r.opt_text(4), r.text(5), r.text(6)};
    if (!r.ok()) return fail(r.error());
    return n;
  });
}

// The note's updated_at; no row fails with "Query returned no rows".
Result<std::string> updated_at_locked(sqlite3* db, std::string_view id) {
  auto st = Stmt::prepare(db, "SELECT updated_at FROM notes WHERE id = ?1");
  if (!st) return fail(st.error());
  st->bind(1, id);
  if (auto s = st->first_row(); !s) return fail(s.error());
  return st->text(0);
}

// Names the item to stamp_checked_write. The text equals kNoteSource, but that one is a stored
// value, so the two can change separately.
constexpr std::string_view kNoteKind = "note";

}  // namespace

nlohmann::ordered_json to_json(const Note& n) {
  return {{"id", n.id},
          {"title", n.title},
          {"content", n.content},
          {"tags", n.tags},
          {"pinned", n.pinned},
          {"scope_id", json_or_null(n.scope_id)},
          {"created_at", n.created_at},
          {"updated_at", n.updated_at}};
}

nlohmann::ordered_json to_json(const NoteSummary& n) {
  return {{"id", n.id},
          {"title", n.title},
          {"preview", n.preview},
          {"pinned", n.pinned},
          {"scope_id", json_or_null(n.scope_id)},
          {"updated_at", n.updated_at}};
}

Result<Note> note_create(const LocalStore& store, std::string_view title, std::string_view content,
                         const std::optional<std::string>& scope_id) {
  // The clock is read once and the stamp copied, so a new note has equal created_at and
  // updated_at. Tags and the pin flag are not in the INSERT; the empty list and the false set here
  // must agree with the table's defaults.
  Note note{new_id(), std::string(title), std::string(content), {}, false, scope_id, now_rfc3339(), {}};
  note.updated_at = note.created_at;
  return with_lock(store, [&](sqlite3* db) -> Result<Note> {
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    auto st = Stmt::prepare(db,
                            "INSERT INTO notes (id, title, content, scope_id, created_at, updated_at) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!st) return fail(st.error());
    st->bind(1, note.id).bind(2, note.title).bind(3, note.content).bind(4, note.scope_id);
    st->bind(5, note.created_at).bind(6, note.updated_at);
    if (auto s = st->run(); !s) return fail(s.error());
    detail::rechunk_locked(db, note.id, kNoteSource, note.title, note.content);
    if (auto s = txn->commit(); !s) return fail(s.error());
    return note;
  });
}

Result<Note> note_get(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) { return get_note_locked(db, id); });
}

Result<Note> note_update(const LocalStore& store, std::string_view id, const std::optional<std::string>& title,
                         const std::optional<std::string>& content,
                         const std::optional<std::string>& expected_updated_at) {
  return with_lock(store, [&](sqlite3* db) -> Result<Note> {
    // One transaction: a failing statement leaves the note as it was, and
    // the stamp checked is the one the write replaces.
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    // Has to come before any write: an unknown id fails here, so no chunks are made for a note
    // that does not exist.
    auto stored = updated_at_locked(db, id);
    if (!stored) return fail(stored.error());
    // Fails if the caller's expected stamp differs from the stored one. Otherwise it gives one new
    // stamp, used for both fields below, so a change of title and body counts as a single write.
    auto now = stamp_checked_write(*stored, expected_updated_at, kNoteKind);
    if (!now) return fail(now.error());
    // Nothing to write, so the transaction ends without a commit and updated_at stays. The stamp
    // check has already run, so a caller with an outdated stamp gets the error even here.
    if (!title && !content) return get_note_locked(db, id);
    // A new title alone does not re-chunk: the chunks keep the title they were made with.
    if (title) {
      if (auto s = update_field(db, "UPDATE notes SET title = ?1, updated_at = ?2 WHERE id = ?3", *title, *now, id);
          !s) {
        return fail(s.error());
      }
    }
    if (content) {
      if (auto s = update_field(db, "UPDATE notes SET content = ?1, updated_at = ?2 WHERE id = ?3", *content, *now,
                                id);
          !s) {
        return fail(s.error());
      }
      // The title passed on is the one from this call, so an update of the body alone gives the
      // chunks an empty title. A blank body removes the old chunks and makes no new ones.
      detail::rechunk_locked(db, id, kNoteSource, title ? *title : std::string(), *content);
    }
    if (auto s = txn->commit(); !s) return fail(s.error());
    // Still under the lock, so the note returned is the one just written.
    return get_note_locked(db, id);
  });
}

Result<Note> note_set_scope(const LocalStore& store, std::string_view id, const std::optional<std::string>& scope_id) {
  return with_lock(store, [&](sqlite3* db) -> Result<Note> {
    auto stored = updated_at_locked(db, id);
    if (!stored) return fail(stored.error());
    // No expected stamp is passed, so a move between scopes is not refused because of an edit made
    // elsewhere. It does advance updated_at, so an editor still holding the older stamp will be
    // refused by note_update.
    auto now = stamp_checked_write(*stored, std::nullopt, kNoteKind);
    if (!now) return fail(now.error());
    auto st = Stmt::prepare(db, "UPDATE notes SET scope_id = ?1, updated_at = ?2 WHERE id = ?3");
    if (!st) return fail(st.error());
    // An empty scope_id is bound as NULL and takes the note out of its scope; one that names no
    // scope fails on the foreign key.
    st->bind(1, scope_id).bind(2, *now).bind(3, id);
    if (auto s = st->run(); !s) return fail(s.error());
    return get_note_locked(db, id);
  });
}

Result<bool> note_toggle_pin(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Result<bool> {
    auto sel = Stmt::prepare(db, "SELECT pinned FROM notes WHERE id = ?1");
    if (!sel) return fail(sel.error());
    sel->bind(1, id);
    if (auto s = sel->first_row(); !s) return fail(s.error());
    auto pinned = sel->flag(0);
    if (!pinned) return fail(pinned.error());
    // The flag is read and flipped under one hold of the lock. Otherwise two toggles at once could
    // both read the same value and count as one.
    bool next = !*pinned;
    // updated_at is left out on purpose of the contract in the header: an edit in progress keeps
    // its expected stamp and can still be saved after a pin.
    auto upd = Stmt::prepare(db, "UPDATE notes SET pinned = ?1 WHERE id = ?2");
    if (!upd) return fail(upd.error());
    upd->bind(1, next).bind(2, id);
    if (auto s = upd->run(); !s) return fail(s.error());
    return next;
  });
}

Status note_delete(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) {
    return detail::delete_with_chunks_locked(db, "DELETE FROM notes WHERE id = ?1", id, kNoteSource);
  });
}

Result<std::vector<NoteSummary>> note_list(const LocalStore& store, std::uint32_t limit,
                                           const std::optional<std::string>& scope_id) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<NoteSummary>> {
    // The limit is ?1 in both statements, so it is bound the same way for either; ?2 exists only
    // in the one with a scope and may be bound only then. updated_at is sorted as text, which
    // matches time order as long as the stamps share one format and offset.
    auto st = Stmt::prepare(db, scope_id ? "SELECT id, title, content, pinned, scope_id, updated_at FROM notes "
                                           "WHERE scope_id IS NULL OR scope_id = ?2 "
                                           "ORDER BY pinned DESC, updated_at DESC LIMIT ?1"
                                         : "SELECT id, title, content, pinned, scope_id, updated_at FROM notes "
                                           "ORDER BY pinned DESC, updated_at DESC LIMIT ?1");
    if (!st) return fail(st.error());
    // Widened to 64 bits so that a large limit cannot turn negative, which SQLite would take as no
    // limit. Zero gives an empty list.
    st->bind(1, static_cast<std::int64_t>(limit));
    if (scope_id) st->bind(2, *scope_id);
    return collect<NoteSummary>(*st, read_summary);
  });
}

Result<std::vector<NoteSummary>> note_search(const LocalStore& store, std::string_view query) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<NoteSummary>> {
    // The query text is an FTS5 expression and not a plain phrase, so an unclosed quote comes back
    // as an error. FTS5 gives better matches a lower rank, which is why ascending order puts the
    // best first.
    auto st = Stmt::prepare(db,
                            "SELECT n.id, n.title, n.content, n.pinned, n.scope_id, n.updated_at FROM notes_fts "
                            "JOIN notes n ON notes_fts.note_id = n.id WHERE notes_fts MATCH ?1 "
                            "ORDER BY rank LIMIT ?2");
    if (!st) return fail(st.error());
    st->bind(1, query).bind(2, kSearchLimit);
    return collect<NoteSummary>(*st, read_summary);
  });
}

}  // namespace lumra::store
