/*
 * Stores one JSON value per scope_id and reads it back whole. Setting serializes the value and
 * upserts it, and getting parses the stored text again. The getter keeps three outcomes apart: a
 * failure, no row, and a parsed value.
 */
#include "project_tasks/project_tasks.h"

#include "store/ids.h"
#include "store/json_text.h"
#include "store/sqlite.h"

namespace lumra::store {

Result<std::optional<nlohmann::json>> project_tasks_get(const LocalStore& store, std::string_view scope_id) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::optional<nlohmann::json>> {
    auto st = Stmt::prepare(db, "SELECT tasks FROM project_tasks WHERE scope_id = ?1");
    if (!st) return fail("Query project tasks");
    st->bind(1, scope_id);
    auto row = st->step();
    if (!row) return fail("Query project tasks");
    // No row is a success with an empty optional, so a caller can tell it from a failed query.
    if (!*row) return std::optional<nlohmann::json>();
    auto text = st->text(0);
    if (!text) return fail("Query project tasks");
    auto value = parse_json(*text);
    if (!value) return fail("Parse stored project tasks");
    // The explicit optional keeps a stored JSON null distinct from a missing row: the text "null"
    // gives a filled optional that holds a null value.
    return std::optional<nlohmann::json>(std::move(*value));
  });
}

Status project_tasks_set(const LocalStore& store, std::string_view scope_id, const nlohmann::json& tasks) {
  std::string now = now_rfc3339();
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto text = json_text(tasks);
    if (!text) return fail("Serialize project tasks");
    // The first call for a scope_id inserts and later calls overwrite the same row, so there is no
    // need to check first. Only a clash on scope_id turns into an update; other constraint errors
    // still fail the run.
    auto st = Stmt::prepare(db,
                            "INSERT INTO project_tasks (scope_id, tasks, updated_at) VALUES (?1, ?2, ?3) "
                            "ON CONFLICT(scope_id) DO UPDATE SET tasks = ?2, updated_at = ?3");
    if (!st) return fail("Upsert project tasks");
    st->bind(1, scope_id).bind(2, *text).bind(3, now);
    if (!st->run()) return fail("Upsert project tasks");
    return {};
  });
}

}  // namespace lumra::store
