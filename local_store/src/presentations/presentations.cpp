/*
 * Keeps presentations in one SQLite table, with the canvas held as JSON text. Reads share one
 * column list and one row reader, which depend on each other's order. Every operation runs its SQL
 * inside with_lock; get, list, create and delete turn a statement failure into a fixed phrase for
 * the step. An update merges the given parts with the stored row, writes the result, then reads
 * the row back through presentation_get.
 */
#include "presentations/presentations.h"

#include "store/ids.h"
#include "store/json_document.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"

namespace lumra::store {

namespace {

// The trailing space lets callers append WHERE or ORDER BY directly. read_presentation reads these
// columns by position, from 0 for id to 6 for updated_at, so a new column must be added in both
// places.
constexpr const char* kPresentationColumns =
    "SELECT id, title, data, template_id, scope_id, created_at, updated_at FROM presentations ";

Result<Presentation> read_presentation(const Stmt& s) {
  Row r(s);
  Presentation p{r.text(0),     r.text(1), parse_json_or(r.text(2), nullptr), r.opt_text(3),
                 r.opt_text(4), r.text(5), r.text(6)};
  // A column that cannot be read does not stop the reads after it; the failure shows only in
  // r.ok(), so this check has to come before p is handed out.
  if (!r.ok()) return fail(r.error());
  return p;
}

}  // namespace

// The ordered type keeps the outer keys in the order written here. The keys inside data come out
// sorted, because the plain json type has already sorted them.
nlohmann::ordered_json to_json(const Presentation& p) {
  return {{"id", p.id},
          {"title", p.title},
          {"data", nlohmann::ordered_json(p.data)},
          {"template_id", json_or_null(p.template_id)},
          {"scope_id", json_or_null(p.scope_id)},
          {"created_at", p.created_at},
          {"updated_at", p.updated_at}};
}

Result<Presentation> presentation_get(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Result<Presentation> {
    auto st = Stmt::prepare(db, std::string(kPresentationColumns) + "WHERE id = ?1");
    if (!st) return fail("Query presentation by id");
    st->bind(1, id);
    auto p = first<Presentation>(*st, read_presentation);
    // A missing row and a failed read end in the same phrase, so callers cannot tell an unknown id
    // from a database error here; presentation_exists makes that distinction.
    if (!p) return fail("Query presentation by id");
    return p;
  });
}

Result<std::vector<Presentation>> presentation_list(const LocalStore& store) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<Presentation>> {
    auto st = Stmt::prepare(db, std::string(kPresentationColumns) + "ORDER BY updated_at DESC");
    if (!st) return fail("Prepare list query");
    // One row that cannot be read fails the whole list instead of being skipped.
    auto rows = collect<Presentation>(*st, read_presentation);
    if (!rows) return fail("Collect rows");
    return rows;
  });
}

Result<Presentation> presentation_create(const LocalStore& store, std::string_view title, const nlohmann::json& data,
                                         const std::optional<std::string>& template_id,
                                         const std::optional<std::string>& scope_id) {
  // A single timestamp fills both created_at and updated_at, so a new presentation has equal
  // times.
  std::string now = now_rfc3339();
  Presentation p{new_id(), std::string(title), data, template_id, scope_id, now, now};
  return with_lock(store, [&](sqlite3* db) -> Result<Presentation> {
    // Text that is not valid UTF-8 cannot be serialized, and the function then returns before any
    // row is inserted.
    auto text = json_text(data);
    if (!text) return fail("Serialize presentation data");
    auto st = Stmt::prepare(db,
                            "INSERT INTO presentations (id, title, data, template_id, scope_id, created_at, "
                            "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!st) return fail("Insert presentation");
    st->bind(1, p.id).bind(2, p.title).bind(3, *text).bind(4, p.template_id).bind(5, p.scope_id);
    st->bind(6, p.created_at).bind(7, p.updated_at);
    if (!st->run()) return fail("Insert presentation");
    return p;
  });
}

Result<Presentation> presentation_update(const LocalStore& store, std::string_view id,
                                         const std::optional<std::string>& title,
                                         const std::optional<nlohmann::json>& data) {
  std::string now = now_rfc3339();
  auto written = with_lock(store, [&](sqlite3* db) -> Status {
    // The merge yields the full new title and data text, so the UPDATE below can always set both
    // columns. It also fails for an unknown id, which keeps the UPDATE from silently matching no
    // row.
    auto merged = merge_title_and_data(db, "SELECT title, data FROM presentations WHERE id = ?1", id, title, data,
                                       "Fetch current presentation");
    if (!merged) return fail(merged.error());
    auto st = Stmt::prepare(db, "UPDATE presentations SET title = ?1, data = ?2, updated_at = ?3 WHERE id = ?4");
    if (!st) return fail("Update presentation");
    st->bind(1, merged->title).bind(2, merged->data).bind(3, now).bind(4, id);
    if (!st->run()) return fail("Update presentation");
    return {};
  });
  if (!written) return fail(written.error());
  // The row is read after the write's with_lock call has ended, since presentation_get makes its
  // own. The answer therefore shows what is stored, including the columns this update left alone.
  return presentation_get(store, id);
}

Result<bool> presentation_exists(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Result<bool> {
    auto st = Stmt::prepare(db, "SELECT 1 FROM presentations WHERE id = ?1");
    if (!st) return fail("Query presentation by id");
    st->bind(1, id);
    return st->step();
  });
}

Status presentation_delete(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto st = Stmt::prepare(db, "DELETE FROM presentations WHERE id = ?1");
    if (!st) return fail("Delete presentation");
    st->bind(1, id);
    if (!st->run()) return fail("Delete presentation");
    return {};
  });
}

}  // namespace lumra::store
