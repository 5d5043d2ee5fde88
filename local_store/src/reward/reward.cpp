/*
 * Keeps an audit table of rewards per tool decision, hands unsynced rows out for export and
 * computes statistics. New rows start unsynced; an export reads the oldest of them and can mark
 * them in the same transaction, so that reading and marking succeed or fail together. The helpers
 * that take a sqlite3 handle expect to be called inside with_lock, which lets the public functions
 * combine them under one lock. Statistics fail only in their early steps and fall back to zeros or
 * a shorter list later.
 */
#include "reward/reward.h"

#include <cmath>

#include "store/ids.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"

namespace lumra::store {

namespace {

// read_reward depends on this column order, 0 for id to 11 for created_at. The trailing space
// allows a clause to be appended.
constexpr const char* kRewardColumns =
    "SELECT id, intent_class, tool_name, fired_tool, right_tool, canonical, invented, confirm_present, "
    "casual_no_tool, reward, synced, created_at FROM reward_audit ";

Result<RewardRecord> read_reward(const Stmt& s) {
  Row r(s);
  // Most fields here are neighbouring flags of the same type, so a swapped position would still
  // compile and silently mix up their meaning.
  RewardRecord rec{r.text(0), r.text(1), r.opt_text(2), r.flag(3),  r.flag(4),  r.flag(5),
                   r.flag(6), r.flag(7), r.flag(8),     r.f64(9),   r.flag(10), r.text(11)};
  if (!r.ok()) return fail(r.error());
  return rec;
}

// JSON has no NaN or infinity; such a number is written as null.
nlohmann::json number(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(); }

// Oldest first means that a limited export works through the backlog in order. With five unsynced
// rows and a limit of 2, the two oldest come back.
Result<std::vector<RewardRecord>> unsynced_rows(sqlite3* db, std::uint32_t limit) {
  auto st = Stmt::prepare(db, std::string(kRewardColumns) + "WHERE synced = 0 ORDER BY created_at ASC LIMIT ?1");
  if (!st) return fail(st.error());
  st->bind(1, static_cast<std::int64_t>(limit));
  return collect<RewardRecord>(*st, read_reward);
}

// Marks every id inside the caller's transaction; the first failure ends it.
Status mark_rows(sqlite3* db, const std::vector<std::string>& ids) {
  auto st = Stmt::prepare(db, "UPDATE reward_audit SET synced = 1 WHERE id = ?1");
  if (!st) return fail(st.error());
  for (const auto& id : ids) {
    // One prepared statement serves all ids. SQLite refuses new bindings on a statement that has
    // been stepped and not reset, so the reset comes before the bind.
    st->reset();
    st->bind(1, id);
    // An id without a row updates nothing and is no failure; only a database error stops the loop.
    if (auto s = st->run(); !s) return s;
  }
  return {};
}

}  // namespace

nlohmann::ordered_json to_json(const RewardRecord& r) {
  return {{"id", r.id},
          {"intent_class", r.intent_class},
          {"tool_name", json_or_null(r.tool_name)},
          {"fired_tool", r.fired_tool},
          {"right_tool", r.right_tool},
          {"canonical", r.canonical},
          {"invented", r.invented},
          {"confirm_present", r.confirm_present},
          {"casual_no_tool", r.casual_no_tool},
          {"reward", std::isfinite(r.reward) ? nlohmann::ordered_json(r.reward) : nlohmann::ordered_json()},
          {"synced", r.synced},
          {"created_at", r.created_at}};
}

// Only the measured fields of the record are used. Its id, synced and created_at are ignored: the
// id is made here, synced is written as 0, and created_at is left to the table.
Result<std::string> reward_create(const LocalStore& store, const RewardRecord& record) {
  std::string id = new_id();
  return with_lock(store, [&](sqlite3* db) -> Result<std::string> {
    auto st = Stmt::prepare(db,
                            "INSERT INTO reward_audit (id, intent_class, tool_name, fired_tool, right_tool, "
                            "canonical, invented, confirm_present, casual_no_tool, reward, synced) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0)");
    if (!st) return fail(st.error());
    st->bind(1, id).bind(2, record.intent_class).bind(3, record.tool_name).bind(4, record.fired_tool);
    st->bind(5, record.right_tool).bind(6, record.canonical).bind(7, record.invented);
    st->bind(8, record.confirm_present).bind(9, record.casual_no_tool).bind(10, record.reward);
    if (auto s = st->run(); !s) return fail(s.error());
    return id;
  });
}

Result<std::optional<RewardRecord>> reward_last(const LocalStore& store) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::optional<RewardRecord>> {
    auto st = Stmt::prepare(db, std::string(kRewardColumns) + "ORDER BY created_at DESC LIMIT 1");
    if (!st) return fail(st.error());
    auto rows = collect<RewardRecord>(*st, read_reward);
    if (!rows) return fail(rows.error());
    // An empty table is a success without a record, not an error.
    if (rows->empty()) return std::optional<RewardRecord>();
    return std::optional<RewardRecord>(std::move(rows->front()));
  });
}

Result<std::vector<RewardRecord>> reward_unsynced(const LocalStore& store, std::uint32_t limit) {
  return with_lock(store, [&](sqlite3* db) { return unsynced_rows(db, limit); });
}

Status reward_mark_synced(const LocalStore& store, const std::vector<std::string>& ids) {
  // With no ids there is nothing to mark, so neither the lock nor a transaction is taken.
  if (ids.empty()) return {};
  return with_lock(store, [&](sqlite3* db) -> Status {
    // All or nothing: rows marked exported but never handed out would be
    // lost to every later export.
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    // commit() is reached only after the updates for all ids have run without error.
    if (auto marked = mark_rows(db, ids); !marked) return marked;
    return txn->commit();
  });
}

Result<std::vector<RewardRecord>> reward_export_unsynced(const LocalStore& store, std::uint32_t limit,
                                                         bool mark_synced) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<RewardRecord>> {
    // Without marking this is a plain look at the backlog: the rows stay unsynced and the next
    // call can return them again. No transaction is needed for the single read.
    if (!mark_synced) return unsynced_rows(db, limit);
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    // The rows are read before they are marked, so the returned records still say synced is false
    // although the table now says true.
    auto rows = unsynced_rows(db, limit);
    if (!rows) return rows;
    std::vector<std::string> ids;
    ids.reserve(rows->size());
    for (const auto& r : *rows) ids.push_back(r.id);
    if (auto marked = mark_rows(db, ids); !marked) return fail(marked.error());
    // The rows are handed out only after the commit succeeded. If it fails, the caller gets an
    // error and no rows.
    if (auto committed = txn->commit(); !committed) return fail(committed.error());
    return rows;
  });
}

// Returns an object with the total, a list of averages per intent_class, the flag counts and the
// reward extremes. Failing to count the rows or to prepare the grouping fails the call; problems
// after that only leave values at 0 or entries out.
Result<nlohmann::json> reward_stats(const LocalStore& store) {
  return with_lock(store, [&](sqlite3* db) -> Result<nlohmann::json> {
    nlohmann::json out = nlohmann::json::object();
    auto total = query_count(db, "SELECT COUNT(*) FROM reward_audit");
    if (!total) return fail(total.error());
    out["total"] = *total;

    // The average of a 0 or 1 flag is its rate: four rows of a class with canonical set in one
    // give 0.25.
    auto groups = Stmt::prepare(db,
                                "SELECT intent_class, COUNT(*), AVG(reward), AVG(canonical), AVG(right_tool), "
                                "AVG(invented), AVG(confirm_present), AVG(casual_no_tool) FROM reward_audit "
                                "GROUP BY intent_class");
    if (!groups) return fail(groups.error());
    nlohmann::json by_class = nlohmann::json::array();
    while (true) {
      auto more = groups->step();
      if (!more || !*more) break;  // a stepping failure ends the list here
      auto intent = groups->text(0);
      auto count = groups->i64(1);
      auto avg = groups->f64(2);
      if (!intent || !count || !avg) continue;  // unreadable class: left out
      // A rate that cannot be read becomes 0.0 and does not drop the class, unlike the three
      // values checked above.
      auto rate = [&](int col) { return number(groups->f64(col).value_or(0.0)); };
      by_class.push_back({{"intent_class", *intent},
                          {"count", *count},
                          {"avg_reward", number(*avg)},
                          {"canonical_rate", rate(3)},
                          {"right_tool_rate", rate(4)},
                          {"invented_rate", rate(5)},
                          {"confirm_rate", rate(6)},
                          {"casual_no_tool_rate", rate(7)}});
    }
    // The six flag counts and the two extremes in one pass over the table;
    // a value that cannot be read counts as 0, as does a failed statement.
    static const char* const kFlags[] = {"fired_tool", "canonical", "invented", "right_tool", "confirm_present",
                                         "casual_no_tool"};
    // The defaults are set first so that these keys exist in the result even when the statement
    // below fails.
    for (const char* key : kFlags) out[key] = 0;
    out["max_reward"] = 0.0;
    out["min_reward"] = 0.0;
    // In SQLite a comparison gives 1 or 0, so summing it counts the matching rows. SUM over an
    // empty table is NULL, which COALESCE turns into 0.
    auto sums = Stmt::prepare(db,
                              "SELECT COALESCE(SUM(fired_tool = 1), 0), COALESCE(SUM(canonical = 1), 0), "
                              "COALESCE(SUM(invented = 1), 0), COALESCE(SUM(right_tool = 1), 0), "
                              "COALESCE(SUM(confirm_present = 1), 0), COALESCE(SUM(casual_no_tool = 1), 0), "
                              "MAX(reward), MIN(reward) FROM reward_audit");
    if (sums && sums->first_row()) {
      // Column i belongs to kFlags[i], so the SELECT and the array must keep the same order. The
      // loop covers columns 0 to 5; the extremes follow at 6 and 7.
      for (int i = 0; i < 6; ++i) out[kFlags[i]] = sums->i64(i).value_or(0);
      // An empty table has no maximum or minimum, and both are then reported as 0.0.
      out["max_reward"] = number(sums->f64(6).value_or(0.0));
      out["min_reward"] = number(sums->f64(7).value_or(0.0));
    }
    out["by_intent_class"] = std::move(by_class);
    return out;
  });
}

}  // namespace lumra::store
