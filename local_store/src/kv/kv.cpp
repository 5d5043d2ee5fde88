/*
 * Keeps JSON values as text in the kv table, one row for each pair of namespace and key. kv_set
 * turns the value into text and inserts or replaces the row; kv_get reads the text and parses it
 * again, keeping a missing row apart from a failure.
 */
#include "kv/kv.h"

#include "store/ids.h"
#include "store/json_text.h"
#include "store/sqlite.h"

namespace lumra::store {

Result<std::optional<nlohmann::json>> kv_get(const LocalStore& store, std::string_view ns, std::string_view key) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::optional<nlohmann::json>> {
    auto st = Stmt::prepare(db, "SELECT value FROM kv WHERE namespace = ?1 AND key = ?2");
    if (!st) return fail(st.error());
    st->bind(1, ns).bind(2, key);
    auto row = st->step();
    if (!row) return fail(row.error());
    // Success with nothing inside. A stored JSON null is different: it comes back as a filled
    // optional that holds null.
    if (!*row) return std::optional<nlohmann::json>();
    auto text = st->text(0);
    if (!text) return fail(text.error());
    auto value = parse_json(*text);
    if (!value) return fail(value.error());
    return std::optional<nlohmann::json>(std::move(*value));
  });
}

Status kv_set(const LocalStore& store, std::string_view ns, std::string_view key, const nlohmann::json& value) {
  std::string now = now_rfc3339();
  return with_lock(store, [&](sqlite3* db) -> Status {
    // The text is made before any SQL runs, so a value that cannot be written as JSON leaves the
    // old row in place.
    auto text = json_text(value);
    if (!text) return fail(text.error());
    // The conflict clause turns a second write of the same pair into an update, so no separate
    // lookup is needed.
    auto st = Stmt::prepare(db,
                            "INSERT INTO kv (namespace, key, value, updated_at) VALUES (?1, ?2, ?3, ?4) "
                            "ON CONFLICT(namespace, key) DO UPDATE SET value = ?3, updated_at = ?4");
    if (!st) return fail(st.error());
    st->bind(1, ns).bind(2, key).bind(3, *text).bind(4, now);
    return st->run();
  });
}

}  // namespace lumra::store
