/*
 * Records research entries and lets callers list, save and delete them. An entry starts unsaved
 * and without tags; research_save later sets the saved mark and may set a project and tags, which
 * are stored as a JSON array in one text column. Each function runs one statement inside with_lock
 * and passes the database's own error text on, without replacing it by a phrase.
 */
#include "research/research.h"

#include "store/ids.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"

namespace lumra::store {

nlohmann::ordered_json to_json(const ResearchEntry& e) {
  return {{"id", e.id},           {"kind", e.kind},       {"scope_id", json_or_null(e.scope_id)},
          {"query", e.query},     {"url", json_or_null(e.url)},    {"title", json_or_null(e.title)},
          {"snippet", json_or_null(e.snippet)}, {"saved", e.saved}, {"tags", e.tags},
          {"created_at", e.created_at}};
}

Result<ResearchEntry> research_add(const LocalStore& store, std::string_view kind,
                                   const std::optional<std::string>& scope_id, std::string_view query,
                                   const std::optional<std::string>& url, const std::optional<std::string>& title,
                                   const std::optional<std::string>& snippet) {
  // The literal false and {} stand for saved and tags. The INSERT does not name those columns or
  // created_at, so the table's defaults fill them.
  ResearchEntry e{new_id(), std::string(kind), scope_id, std::string(query), url, title, snippet, false, {},
                  now_rfc3339()};
  return with_lock(store, [&](sqlite3* db) -> Result<ResearchEntry> {
    auto st = Stmt::prepare(db,
                            "INSERT INTO research_entries (id, kind, scope_id, query, url, title, snippet) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!st) return fail(st.error());
    st->bind(1, e.id).bind(2, e.kind).bind(3, e.scope_id).bind(4, e.query).bind(5, e.url).bind(6, e.title);
    st->bind(7, e.snippet);
    if (auto s = st->run(); !s) return fail(s.error());
    return e;
  });
}

Result<std::vector<ResearchEntry>> research_list(const LocalStore& store, const std::optional<std::string>& kind,
                                                 const std::optional<std::string>& scope_id, bool only_saved,
                                                 std::uint32_t limit) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<ResearchEntry>> {
    // A NULL parameter switches its filter off, so one statement serves every mix of filters. With
    // kind "reading", no scope_id and only_saved false, the first test compares kind while the
    // other two are true for all rows.
    auto st = Stmt::prepare(db,
                            "SELECT id, kind, scope_id, query, url, title, snippet, saved, tags, created_at "
                            "FROM research_entries WHERE (?1 IS NULL OR kind = ?1) AND "
                            "(?2 IS NULL OR scope_id = ?2) AND (?3 = 0 OR saved = 1) "
                            "ORDER BY created_at DESC LIMIT ?4");
    if (!st) return fail(st.error());
    // Widening to 64 bits keeps a large limit positive; SQLite takes a negative LIMIT as no limit.
    // A limit of 0 gives an empty list.
    st->bind(1, kind).bind(2, scope_id).bind(3, only_saved).bind(4, static_cast<std::int64_t>(limit));
    return collect<ResearchEntry>(*st, [](const Stmt& s) -> Result<ResearchEntry> {
      Row r(s);
      // The positions follow the SELECT above. Tags that are not a JSON array of strings become an
      // empty list, so damaged tags do not fail the listing.
      ResearchEntry e{r.text(0),     r.text(1),     r.opt_text(2),   r.text(3),
                      r.opt_text(4), r.opt_text(5), r.opt_text(6),   r.i32(7) != 0,
                      parse_string_list(r.text(8)), r.text(9)};
      if (!r.ok()) return fail(r.error());
      return e;
    });
  });
}

Result<bool> research_exists(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Result<bool> {
    auto st = Stmt::prepare(db, "SELECT 1 FROM research_entries WHERE id = ?1");
    if (!st) return fail(st.error());
    st->bind(1, id);
    // step() says whether a row was found, which is the answer itself; a failure of the step is
    // passed on as an error.
    return st->step();
  });
}

Status research_save(const LocalStore& store, std::string_view id, const std::optional<std::string>& scope_id,
                     const std::optional<std::vector<std::string>>& tags) {
  std::string now = now_rfc3339();
  return with_lock(store, [&](sqlite3* db) -> Status {
    // Stays empty when no tags are given and is then bound as NULL, which COALESCE below turns
    // into the stored tags. A given but empty list becomes the text "[]" and so clears them.
    std::optional<std::string> tags_text;
    if (tags) {
      auto t = json_text(nlohmann::json(*tags));
      if (!t) return fail(t.error());
      tags_text = std::move(*t);
    }
    // COALESCE takes its first value that is not NULL, so a call can move an entry to another
    // project but cannot detach it from one.
    auto st = Stmt::prepare(db,
                            "UPDATE research_entries SET saved = 1, scope_id = COALESCE(?2, scope_id), "
                            "tags = COALESCE(?3, tags), updated_at = ?4 WHERE id = ?1");
    if (!st) return fail(st.error());
    st->bind(1, id).bind(2, scope_id).bind(3, tags_text).bind(4, now);
    // An id that matches no row updates nothing and still counts as success.
    return st->run();
  });
}

Status research_delete(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto st = Stmt::prepare(db, "DELETE FROM research_entries WHERE id = ?1");
    if (!st) return fail(st.error());
    st->bind(1, id);
    return st->run();
  });
}

}  // namespace lumra::store
