/*
 * Stores documents in SQLite and keeps their retrieval chunks in step with the text. Public calls
 * run their database work inside with_lock, and helpers whose names end in _locked take the handle
 * obtained there. Creating and updating write the row and rebuild the chunks in one transaction,
 * so an early return before the commit leaves no partial change. Full reads go through one shared
 * row reader, while lists use a lighter summary without the body.
 */
#include "documents/documents.h"

#include "chunks/chunks.h"
#include "store/ids.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"
#include "store/write_stamp.h"

namespace lumra::store {

namespace {

// Creation, update and deletion pass this same source to the chunk helpers, so they all address
// the chunks of the same kind of owner. Changing it in one place only would separate stored chunks
// from their documents.
constexpr std::string_view kDocumentSource = "document";
constexpr std::string_view kDocumentKind = "document";

// Must be called with the handle that with_lock provides; it takes no lock itself, which lets
// doc_update use it while already inside one.
Result<Document> get_document_locked(sqlite3* db, std::string_view id) {
  auto st = Stmt::prepare(db,
                          "SELECT id, title, doc_type, status, content, scope_id, tags, metadata, created_at, "
                          "updated_at FROM documents WHERE id = ?1");
  if (!st) return fail(st.error());
  st->bind(1, id);
  return first<Document>(*st, [](const Stmt& s) -> Result<Document> {
    Row r(s);
    // The fields are filled by position, so the SELECT columns, these indexes and the member order
    // of Document have to change together. Metadata that cannot be parsed becomes an empty object,
    // so it does not block access to the document.
    Document d{r.text(0),
               r.text(1),
               r.text(2),
               r.text(3),
               r.text(4),
               r.opt_text(5),
               parse_string_list(r.text(6)),
               parse_json_or(r.text(7), nlohmann::json::object()),
               r.text(8),
               r.text(9)};
    // Read errors are gathered in the Row and checked once after all columns, before the document
    // is handed out.
    if (!r.ok()) return fail(r.error());
    return d;
  });
}

}  // namespace

// The fields keep the order written here because the result is an ordered_json. The metadata keys
// inside appear sorted, as they come from a plain nlohmann::json object.
nlohmann::ordered_json to_json(const Document& d) {
  return {{"id", d.id},
          {"title", d.title},
          {"doc_type", d.doc_type},
          {"status", d.status},
          {"content", d.content},
          {"scope_id", json_or_null(d.scope_id)},
          {"tags", d.tags},
          {"metadata", nlohmann::ordered_json(d.metadata)},
          {"created_at", d.created_at},
          {"updated_at", d.updated_at}};
}

nlohmann::ordered_json to_json(const DocumentSummary& d) {
  return {{"id", d.id},
          {"title", d.title},
          {"doc_type", d.doc_type},
          {"status", d.status},
          {"size_bytes", d.size_bytes},
          {"scope_id", json_or_null(d.scope_id)},
          {"updated_at", d.updated_at}};
}

Result<Document> doc_create(const LocalStore& store, std::string_view title, std::string_view doc_type,
                            std::string_view content, const std::optional<std::string>& scope_id) {
  // The returned value is built here and not read back from the table, so it has to match the
  // INSERT below: "draft" appears in both places. Tags and metadata are empty here and are left to
  // the column defaults there.
  Document doc{new_id(),  std::string(title), std::string(doc_type), "draft", std::string(content),
               scope_id,  {},                 nlohmann::json::object(), now_rfc3339(), {}};
  // Copied instead of asking for the time again, so a new document has two identical stamps.
  doc.updated_at = doc.created_at;
  return with_lock(store, [&](sqlite3* db) -> Result<Document> {
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    auto st = Stmt::prepare(db,
                            "INSERT INTO documents (id, title, doc_type, status, content, scope_id, created_at, "
                            "updated_at) VALUES (?1, ?2, ?3, 'draft', ?4, ?5, ?6, ?7)");
    if (!st) return fail(st.error());
    st->bind(1, doc.id).bind(2, doc.title).bind(3, doc.doc_type).bind(4, doc.content).bind(5, doc.scope_id);
    st->bind(6, doc.created_at).bind(7, doc.updated_at);
    if (auto s = st->run(); !s) return fail(s.error());
    // The outcome is not examined, so the document is still committed when chunking fails. It runs
    // after the INSERT and before the commit, which puts the row and its chunks in the same
    // transaction.
    detail::rechunk_locked(db, doc.id, kDocumentSource, doc.title, doc.content);
    if (auto s = txn->commit(); !s) return fail(s.error());
    return doc;
  });
}

Result<Document> doc_get(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) { return get_document_locked(db, id); });
}

// Absent fields stay as they are. The stored stamp is read and checked first, then each given
// field is written, and the result is read back from the table.
Result<Document> doc_update(const LocalStore& store, std::string_view id, const std::optional<std::string>& title,
                            const std::optional<std::string>& content, const std::optional<std::string>& status,
                            const std::optional<std::string>& expected_updated_at) {
  return with_lock(store, [&](sqlite3* db) -> Result<Document> {
    auto missing = [&] {
      return fail("document '" + std::string(id) +
                  "' does not exist \u2014 look up the real document_id with list_documents before editing");
    };
    // One transaction: a failing statement leaves the document as it was,
    // and the stamp checked is the one the write replaces.
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    auto check = Stmt::prepare(db, "SELECT updated_at FROM documents WHERE id = ?1");
    if (!check) return missing();
    check->bind(1, id);
    auto found = check->step();
    if (!found || !*found) return missing();
    auto stored = check->text(0);
    if (!stored) return fail(stored.error());
    // Yields the new stamp for this write, or fails when the caller's expected stamp does not
    // match the stored one. It comes before any UPDATE, so a stale caller changes nothing.
    auto now = stamp_checked_write(*stored, expected_updated_at, kDocumentKind);
    if (!now) return fail(now.error());
    // With no field given nothing is written and updated_at stays the same, but the stamp check
    // above has already run, so a stale caller still gets an error.
    if (!title && !content && !status) return get_document_locked(db, id);
    // Each given field has its own UPDATE, and all use the same stamp. If the title is written and
    // the status then fails, the return skips the commit and the title change does not last
    // either.
    if (title) {
      if (auto s = update_field(db, "UPDATE documents SET title = ?1, updated_at = ?2 WHERE id = ?3", *title, *now,
                                id);
          !s) {
        return fail(s.error());
      }
    }
    if (content) {
      if (auto s = update_field(db, "UPDATE documents SET content = ?1, updated_at = ?2 WHERE id = ?3", *content,
                                *now, id);
          !s) {
        return fail(s.error());
      }
    }
    if (status) {
      if (auto s = update_field(db, "UPDATE documents SET status = ?1, updated_at = ?2 WHERE id = ?3", *status,
                                *now, id);
          !s) {
        return fail(s.error());
      }
    }
    // Chunks are rebuilt only when new content was given, so a change of status alone does no
    // chunk work.
    if (content) detail::rechunk_locked(db, id, kDocumentSource, title ? *title : std::string(), *content);
    if (auto s = txn->commit(); !s) return fail(s.error());
    // Reading again under the same lock returns the row as stored, with its new stamp, which the
    // caller can pass as the expected one next time.
    return get_document_locked(db, id);
  });
}

Result<bool> doc_exists(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Result<bool> {
    auto st = Stmt::prepare(db, "SELECT 1 FROM documents WHERE id = ?1");
    if (!st) return fail(st.error());
    st->bind(1, id);
    // A found row gives true and none gives false; a database error is passed on as an error, not
    // reported as a missing document.
    return st->step();
  });
}

Status doc_delete(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) {
    return detail::delete_with_chunks_locked(db, "DELETE FROM documents WHERE id = ?1", id, kDocumentSource);
  });
}

// Without a scope this lists every document, whereas conv_list_scope treats a missing scope as
// "those of no project".
Result<std::vector<DocumentSummary>> doc_list(const LocalStore& store, const std::optional<std::string>& scope_id) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<DocumentSummary>> {
    // The body is only measured, in bytes, never copied out.
    auto st = Stmt::prepare(db, scope_id ? "SELECT id, title, doc_type, status, length(CAST(content AS BLOB)), "
                                           "scope_id, updated_at FROM documents WHERE scope_id = ?1 "
                                           "ORDER BY updated_at DESC"
                                         : "SELECT id, title, doc_type, status, length(CAST(content AS BLOB)), "
                                           "scope_id, updated_at FROM documents ORDER BY updated_at DESC");
    if (!st) return fail(st.error());
    // Only the scoped query has a ?1, so nothing is bound for the other.
    if (scope_id) st->bind(1, *scope_id);
    return collect<DocumentSummary>(*st, [](const Stmt& s) -> Result<DocumentSummary> {
      Row r(s);
      DocumentSummary d{r.text(0), r.text(1), r.text(2), r.text(3), static_cast<std::uint64_t>(r.i64(4)),
                        r.opt_text(5), r.text(6)};
      if (!r.ok()) return fail(r.error());
      return d;
    });
  });
}

}  // namespace lumra::store
