/*
 * Writes tool-call outcomes to the tool_audit table and reads them back as lists and totals. Each
 * function that touches the database goes through locked, which holds the connection's mutex while
 * statements are prepared, stepped and released. The status words tie the two sides together:
 * status_text decides what an insert stores, and the SQL filters spell out the same words, so a
 * changed word must change in both places.
 */
#include "tool_audit/tool_audit.h"

#include <mutex>

#include "store/ids.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"

namespace lumra::store::tool_audit {

namespace {

// The mutex is not recursive, so a body must not call anything that locks the same connection
// again, such as insert_entry from inside stats.
template <class F>
auto locked(const ConnectionHandle& conn, F&& body) {
  ConnectionHandle held = conn;  // keeps the connection alive for the call
  // Declared after held and so destroyed before it: the mutex is unlocked before the last
  // reference to its owner can go.
  std::lock_guard<std::mutex> guard(held->mutex);
  return body(held->db);
}

// Lenient on purpose: an audit list shows what it can read.
Result<std::vector<ToolAuditEntry>> lenient_list(sqlite3* db, const char* sql, std::uint32_t limit) {
  auto st = Stmt::prepare(db, sql);
  if (!st) return fail(st.error());
  // Widening the unsigned limit keeps it from turning negative, which SQLite would read as no
  // limit.
  st->bind(1, static_cast<std::int64_t>(limit));
  std::vector<ToolAuditEntry> out;
  while (true) {
    auto more = st->step();
    if (!more || !*more) break;
    Row r(*st);
    ToolAuditEntry e{r.text(0), r.text(1), r.text(2), r.opt_text(3), r.text(4)};
    if (r.ok()) out.push_back(std::move(e));
  }
  return out;
}

Result<std::uint64_t> count(sqlite3* db, const char* sql) {
  auto st = Stmt::prepare(db, sql);
  if (!st) return fail(st.error());
  // COUNT(*) yields one row even when nothing matches, so an empty table reads as 0 and needs no
  // case of its own.
  if (auto s = st->first_row(); !s) return fail(s.error());
  auto v = st->i64(0);
  if (!v) return fail(v.error());
  return static_cast<std::uint64_t>(*v);
}

}  // namespace

std::string_view status_text(ToolAuditStatus status) {
  switch (status) {
    case ToolAuditStatus::Executed: return "executed";
    case ToolAuditStatus::Failed: return "failed";
    case ToolAuditStatus::Disabled: return "disabled";
    case ToolAuditStatus::Hallucinated: return "hallucinated";
  }
  return "executed";
}

nlohmann::ordered_json to_json(const ToolAuditEntry& e) {
  return {{"id", e.id},
          {"tool_name", e.tool_name},
          {"status", e.status},
          {"block_reason", json_or_null(e.block_reason)},
          {"created_at", e.created_at}};
}

nlohmann::ordered_json to_json(const ToolAuditStats& s) {
  auto top = nlohmann::ordered_json::array();
  // Each pair becomes a two-element array such as ["tool_5",3], which keeps the ranking order.
  for (const auto& [name, n] : s.top_hallucinations) top.push_back({name, n});
  return {{"total_calls", s.total_calls}, {"executed", s.executed},        {"failed", s.failed},
          {"disabled", s.disabled},       {"hallucinated", s.hallucinated}, {"success_rate", s.success_rate},
          {"top_hallucinations", top}};
}

Result<std::string> insert_entry(const ConnectionHandle& conn, std::string_view tool_name, ToolAuditStatus status,
                                 const std::optional<std::string>& block_reason) {
  std::string id = new_id();
  return locked(conn, [&](sqlite3* db) -> Result<std::string> {
    // created_at is not among the columns, so the table's default fills it in.
    auto st = Stmt::prepare(db, "INSERT INTO tool_audit (id, tool_name, status, block_reason) VALUES (?1, ?2, ?3, ?4)");
    if (!st) return fail(st.error());
    st->bind(1, id).bind(2, tool_name).bind(3, status_text(status)).bind(4, block_reason);
    if (auto s = st->run(); !s) return fail(s.error());
    return id;
  });
}

Result<std::vector<ToolAuditEntry>> recent_entries(const ConnectionHandle& conn, std::uint32_t limit) {
  return locked(conn, [&](sqlite3* db) {
    return lenient_list(db,
                        "SELECT id, tool_name, status, block_reason, created_at FROM tool_audit "
                        "ORDER BY created_at DESC LIMIT ?1",
                        limit);
  });
}

Result<std::vector<ToolAuditEntry>> blocked_entries(const ConnectionHandle& conn, std::uint32_t limit) {
  return locked(conn, [&](sqlite3* db) {
    return lenient_list(db,
                        "SELECT id, tool_name, status, block_reason, created_at FROM tool_audit "
                        "WHERE status IN ('hallucinated', 'disabled') ORDER BY created_at DESC LIMIT ?1",
                        limit);
  });
}

Result<ToolAuditStats> stats(const ConnectionHandle& conn) {
  // All the queries run under one lock, so an insert_entry on this connection cannot fall between
  // them and put the total out of step with its parts.
  return locked(conn, [&](sqlite3* db) -> Result<ToolAuditStats> {
    ToolAuditStats s;
    struct Count {
      std::uint64_t* field;
      const char* sql;
    };
    const Count counts[] = {
        {&s.total_calls, "SELECT COUNT(*) FROM tool_audit"},
        {&s.executed, "SELECT COUNT(*) FROM tool_audit WHERE status = 'executed'"},
        {&s.failed, "SELECT COUNT(*) FROM tool_audit WHERE status = 'failed'"},
        {&s.disabled, "SELECT COUNT(*) FROM tool_audit WHERE status = 'disabled'"},
        {&s.hallucinated, "SELECT COUNT(*) FROM tool_audit WHERE status = 'hallucinated'"},
    };
    for (const auto& c : counts) {
      auto v = count(db, c.sql);
      if (!v) return fail(v.error());
      *c.field = *v;
    }
    // Every row counts in the divisor: 3 executed, 1 failed and 1 hallucinated give 3 / 5 = 0.6,
    // and disabled calls lower the rate too. The empty table is split off to avoid 0 / 0.
    s.success_rate = s.total_calls == 0 ? 1.0 : static_cast<double>(s.executed) / static_cast<double>(s.total_calls);
    // With more than ten names these counts add up to less than s.hallucinated.
    auto top = Stmt::prepare(db,
                             "SELECT tool_name, COUNT(*) AS cnt FROM tool_audit WHERE status = 'hallucinated' "
                             "GROUP BY tool_name ORDER BY cnt DESC LIMIT 10");
    if (!top) return fail(top.error());
    while (true) {
      auto more = top->step();
      if (!more || !*more) break;
      auto name = top->text(0);
      auto n = top->i64(1);
      if (name && n) s.top_hallucinations.emplace_back(std::move(*name), static_cast<std::uint64_t>(*n));
    }
    return s;
  });
}

}  // namespace lumra::store::tool_audit
