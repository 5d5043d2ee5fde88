#pragma once
// Reward audit: the chat agent's score of every finished turn.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct RewardRecord {
  std::string id;
  std::string intent_class;
  std::optional<std::string> tool_name;
  bool fired_tool = false;
  bool right_tool = false;
  bool canonical = false;
  bool invented = false;
  bool confirm_present = false;
  bool casual_no_tool = false;
  double reward = 0.0;
  bool synced = false;
  std::string created_at;  // the database's own time
};

nlohmann::ordered_json to_json(const RewardRecord& r);

// Stores the record under a new id; its id, synced and created_at are not used.
Result<std::string> reward_create(const LocalStore& store, const RewardRecord& record);
// The newest row, or none on an empty table.
Result<std::optional<RewardRecord>> reward_last(const LocalStore& store);
// The oldest rows not yet exported.
Result<std::vector<RewardRecord>> reward_unsynced(const LocalStore& store, std::uint32_t limit);
// Marks all the ids exported, or none of them when one update fails.
Status reward_mark_synced(const LocalStore& store, const std::vector<std::string>& ids);
// The oldest rows not yet exported; with `mark_synced` they are marked
// exported in the same transaction and lock hold as the read, so two
// exports never hand out one row, and a failed mark marks none of them.
// The records show the rows as read (synced false).
Result<std::vector<RewardRecord>> reward_export_unsynced(const LocalStore& store, std::uint32_t limit,
                                                         bool mark_synced);
// Counts, extremes and per-intent-class averages, as a JSON object with
// its keys in byte order.
Result<nlohmann::json> reward_stats(const LocalStore& store);

}  // namespace lumra::store
