/*
 * Stores projects as rows of the scopes table and turns them into Scope values and JSON. The store
 * functions take the lock through with_lock, and rows are read by read_scope, which relies on the
 * column order of kColumns. Deleting and updating run several statements inside one transaction,
 * so a failure part-way leaves the earlier ones without effect. An update reads its answer back
 * from the table, while a create returns the value it has just bound.
 */
#include "scopes/scopes.h"

#include "store/ids.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"

namespace lumra::store {

namespace {

// read_scope reads these columns by position, so a column added or moved here must be added or
// moved there too. The trailing space lets a WHERE or ORDER BY follow directly.
constexpr const char* kColumns =
    "SELECT id, name, description, domain, scope_type, parent_id, model_context, research_enabled, status, "
    "metadata, created_at, updated_at FROM scopes ";

// Reads all columns first and asks r.ok() once at the end, so one unreadable column fails the
// whole row. Metadata is treated more leniently: text that is not JSON becomes an empty object.
Result<Scope> read_scope(const Stmt& s) {
  Row r(s);
  Scope sc{r.text(0),     r.text(1), r.text(2), r.text(3), r.text(4),
           r.opt_text(5), r.opt_text(6), r.flag(7), r.text(8),
           parse_json_or(r.text(9), nlohmann::json::object()), r.text(10), r.text(11)};
  if (!r.ok()) return fail(r.error());
  return sc;
}

// Expects the lock to be held already, which lets scope_update read the row back inside its own
// with_lock call. An id without a row comes back as an error.
Result<Scope> get_scope_locked(sqlite3* db, std::string_view id) {
  auto st = Stmt::prepare(db, std::string(kColumns) + "WHERE id = ?1");
  if (!st) return fail(st.error());
  st->bind(1, id);
  return first<Scope>(*st, read_scope);
}

}  // namespace

nlohmann::ordered_json to_json(const Scope& s) {
  return {{"id", s.id},
          {"name", s.name},
          {"description", s.description},
          {"domain", s.domain},
          {"scope_type", s.scope_type},
          {"parent_id", json_or_null(s.parent_id)},
          {"model_context", json_or_null(s.model_context)},
          {"research_enabled", s.research_enabled},
          {"status", s.status},
          {"metadata", nlohmann::ordered_json(s.metadata)},
          {"created_at", s.created_at},
          {"updated_at", s.updated_at}};
}

Result<std::vector<Scope>> scope_list(const LocalStore& store) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<Scope>> {
    auto st = Stmt::prepare(db, std::string(kColumns) + "ORDER BY updated_at DESC");
    if (!st) return fail(st.error());
    return collect<Scope>(*st, read_scope);
  });
}

Result<Scope> scope_create(const LocalStore& store, std::string_view name, std::string_view description,
                           std::string_view domain, const std::optional<std::string>& scope_type,
                           const std::optional<std::string>& parent_id,
                           const std::optional<std::string>& model_context) {
  // The fields are filled by position, in the order of the struct. A missing scope_type becomes
  // "project", and updated_at is copied from created_at afterwards so both start as the same text.
  Scope s{new_id(), std::string(name), std::string(description), std::string(domain),
          scope_type.value_or("project"), parent_id, model_context, false, "active",
          nlohmann::json::object(), now_rfc3339(), {}};
  s.updated_at = s.created_at;
  return with_lock(store, [&](sqlite3* db) -> Result<Scope> {
    // metadata is not in the column list, so the row takes the table's default for it. The 0 and
    // 'active' written here must match the false and "active" in the Scope that is returned.
    auto st = Stmt::prepare(db,
                            "INSERT INTO scopes (id, name, description, domain, scope_type, parent_id, "
                            "model_context, research_enabled, status, created_at, updated_at) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 'active', ?8, ?9)");
    if (!st) return fail(st.error());
    st->bind(1, s.id).bind(2, s.name).bind(3, s.description).bind(4, s.domain).bind(5, s.scope_type);
    st->bind(6, s.parent_id).bind(7, s.model_context).bind(8, s.created_at).bind(9, s.updated_at);
    if (auto r = st->run(); !r) return fail(r.error());
    return s;
  });
}

Status scope_delete(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Status {
    // The foreign keys detach the project's items, except in files whose
    // notes.scope_id was added later without one; detach explicitly so no
    // row is left pointing at a deleted project.
    static const char* const kDetach[] = {
        "UPDATE notes SET scope_id = NULL WHERE scope_id = ?1",
        "UPDATE documents SET scope_id = NULL WHERE scope_id = ?1",
        "UPDATE conversations SET scope_id = NULL WHERE scope_id = ?1",
        "UPDATE research_entries SET scope_id = NULL WHERE scope_id = ?1",
        "UPDATE spreadsheets SET scope_id = NULL WHERE scope_id = ?1",
        "UPDATE presentations SET scope_id = NULL WHERE scope_id = ?1",
        "UPDATE scopes SET parent_id = NULL WHERE parent_id = ?1",
        "DELETE FROM project_tasks WHERE scope_id = ?1",
        "DELETE FROM scopes WHERE id = ?1",
    };
    // The scopes row goes last, after whatever pointed at it. An early return in the loop skips
    // the commit, so no item is left detached from a project that still exists.
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    for (const char* sql : kDetach) {
      auto st = Stmt::prepare(db, sql);
      if (!st) return fail(st.error());
      st->bind(1, id);
      if (auto r = st->run(); !r) return r;
    }
    return txn->commit();
  });
}

Result<Scope> scope_update(const LocalStore& store, std::string_view id, const ScopeChanges& changes) {
  // One time is taken for the whole call, so several changed fields leave the same updated_at.
  std::string now = now_rfc3339();
  return with_lock(store, [&](sqlite3* db) -> Result<Scope> {
    // All given fields in one transaction: a failure leaves the project as it was.
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    auto set = [&](const char* sql, auto&& bind_value) -> Status {
      auto st = Stmt::prepare(db, sql);
      if (!st) return fail(st.error());
      bind_value(*st);
      st->bind(2, now).bind(3, id);
      return st->run();
    };
    // An unset field counts as success and runs no statement. With no field set at all, nothing is
    // written and updated_at keeps its old value.
    auto text_field = [&](const char* sql, const std::optional<std::string>& v) -> Status {
      if (!v) return {};
      return update_field(db, sql, *v, now, id);
    };
    if (auto s = text_field("UPDATE scopes SET name = ?1, updated_at = ?2 WHERE id = ?3", changes.name); !s) {
      return fail(s.error());
    }
    if (auto s = text_field("UPDATE scopes SET description = ?1, updated_at = ?2 WHERE id = ?3",
                            changes.description);
        !s) {
      return fail(s.error());
    }
    if (auto s = text_field("UPDATE scopes SET domain = ?1, updated_at = ?2 WHERE id = ?3", changes.domain); !s) {
      return fail(s.error());
    }
    if (auto s = text_field("UPDATE scopes SET model_context = ?1, updated_at = ?2 WHERE id = ?3",
                            changes.model_context);
        !s) {
      return fail(s.error());
    }
    if (changes.research_enabled) {
      auto s = set("UPDATE scopes SET research_enabled = ?1, updated_at = ?2 WHERE id = ?3",
                   [&](Stmt& st) { st.bind(1, *changes.research_enabled); });
      if (!s) return fail(s.error());
    }
    if (auto s = text_field("UPDATE scopes SET status = ?1, updated_at = ?2 WHERE id = ?3", changes.status); !s) {
      return fail(s.error());
    }
    // For an unknown id the updates match no row and still succeed, so it is the read after the
    // commit that reports the missing project.
    if (auto s = txn->commit(); !s) return fail(s.error());
    return get_scope_locked(db, id);
  });
}

Result<std::int64_t> scope_doc_count(const LocalStore& store, std::string_view scope_id) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::int64_t> {
    auto st = Stmt::prepare(db, "SELECT COUNT(*) FROM documents WHERE scope_id = ?1");
    if (!st) return fail(st.error());
    st->bind(1, scope_id);
    // COUNT(*) gives one row even when nothing matches, so an unknown project yields 0 and not an
    // error.
    if (auto s = st->first_row(); !s) return fail(s.error());
    return st->i64(0);
  });
}

Result<Scope> scope_get(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) { return get_scope_locked(db, id); });
}

}  // namespace lumra::store
