/*
 * Checks the reward audit on a temporary store: storing and reading back records, the statistics,
 * and the export that marks rows as handed out. Rows go in through reward_create, or by plain SQL
 * where a test needs many at once or values that cannot be read. Lists come oldest first by
 * created_at, so tests that depend on order set fixed times. Failures are provoked with a
 * temporary trigger that aborts the update of one chosen row.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "reward/reward.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class RewardTest : public testing::TempStore {
 protected:
  // Stores a record and then overwrites its created_at by SQL, because reward_create leaves the
  // time to the database and rows added within one second would otherwise tie.
  std::string add(const std::string& intent, bool canonical, double reward, const std::string& at) {
    RewardRecord r;
    r.intent_class = intent;
    r.canonical = canonical;
    r.reward = reward;
    auto id = reward_create(store, r);
    EXPECT_TRUE(id) << id.error();
    sql("UPDATE reward_audit SET created_at = '" + at + "' WHERE id = '" + *id + "'");
    return *id;
  }
};

TEST_F(RewardTest, EmptyTable) {
  auto stats = reward_stats(store);
  ASSERT_TRUE(stats) << stats.error();
  // An empty table has no extremes, so both are reported as 0.0 and not as null. Comparing the
  // dumped text also pins the key order and keeps the extremes floats and the counts integers.
  EXPECT_EQ(stats->dump(),
            R"({"by_intent_class":[],"canonical":0,"casual_no_tool":0,"confirm_present":0,"fired_tool":0,)"
            R"("invented":0,"max_reward":0.0,"min_reward":0.0,"right_tool":0,"total":0})");
  auto last = reward_last(store);
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->has_value());
  EXPECT_TRUE(reward_unsynced(store, 10)->empty());
}

TEST_F(RewardTest, CreateIgnoresCallerIdAndTime) {
  RewardRecord r;
  r.id = "mine";
  r.synced = true;
  r.created_at = "yesterday";
  r.intent_class = "tool";
  r.tool_name = "web_search";
  r.fired_tool = r.confirm_present = true;
  r.reward = 0.75;
  auto id = reward_create(store, r);
  ASSERT_TRUE(id);
  EXPECT_NE(*id, "mine");
  auto last = reward_last(store);
  ASSERT_TRUE(last && *last);
  EXPECT_EQ((*last)->id, *id);
  EXPECT_FALSE((*last)->synced);
  EXPECT_TRUE((*last)->fired_tool && (*last)->confirm_present && !(*last)->canonical);
  EXPECT_EQ((*last)->tool_name, "web_search");
  EXPECT_EQ((*last)->created_at.size(), 19u);
  std::string keys;
  auto form = to_json(**last);
  for (auto& [k, v] : form.items()) keys += k + ",";
  EXPECT_EQ(keys,
            "id,intent_class,tool_name,fired_tool,right_tool,canonical,invented,confirm_present,casual_no_tool,"
            "reward,synced,created_at,");
}

TEST_F(RewardTest, StatsPerIntentClass) {
  add("tool", true, 1.0, "2025-01-01 00:00:01");
  add("tool", false, 0.5, "2025-01-01 00:00:02");
  add("tool", true, -1.0, "2025-01-01 00:00:03");
  add("dialogue", false, 2, "2025-01-01 00:00:04");
  // The tool class holds 1.0, 0.5 and -1.0: the sum is 0.5, so the average is 0.5 / 3, and two of
  // its three rows are canonical. The dialogue row carries the overall maximum of 2.
  auto stats = reward_stats(store);
  ASSERT_TRUE(stats) << stats.error();
  EXPECT_EQ((*stats)["total"], 4);
  EXPECT_EQ((*stats)["canonical"], 2);
  EXPECT_EQ((*stats)["max_reward"], 2.0);
  EXPECT_EQ((*stats)["min_reward"], -1.0);
  const auto& classes = (*stats)["by_intent_class"];
  ASSERT_EQ(classes.size(), 2u);
  std::int64_t sum = 0;
  for (const auto& c : classes) {
    sum += c["count"].get<std::int64_t>();
    if (c["intent_class"] == "tool") {
      EXPECT_NEAR(c["canonical_rate"].get<double>(), 2.0 / 3.0, 1e-9);
      EXPECT_NEAR(c["avg_reward"].get<double>(), 0.5 / 3.0, 1e-9);
      EXPECT_TRUE(c["invented_rate"].is_number_float());
    }
  }
  EXPECT_EQ(sum, 4);
  EXPECT_EQ(classes[0].dump().find(R"({"avg_reward":)"), 0u);
}

TEST_F(RewardTest, UnsyncedAndMarking) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(add("tool", false, 0, "2025-01-01 00:00:0" + std::to_string(i)));
  auto two = reward_unsynced(store, 2);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].id, ids[0]);
  EXPECT_EQ((*two)[1].id, ids[1]);
  EXPECT_TRUE(reward_unsynced(store, 0)->empty());

  // An id without a row is skipped without an error, and the rows on both sides of it are still
  // marked.
  ASSERT_TRUE(reward_mark_synced(store, {ids[0], "no-such-row", ids[1]}));
  auto rest = reward_unsynced(store, 10);
  ASSERT_EQ(rest->size(), 3u);
  EXPECT_EQ((*rest)[0].id, ids[2]);
  EXPECT_TRUE(reward_mark_synced(store, {}));

  // A failure part-way marks none of the list.
  sql("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON reward_audit WHEN old.id = '" + ids[3] +
      "' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  // ids[2] comes before the refused ids[3] in the list, so three rows left afterwards show that no
  // earlier update of the list was kept.
  auto r = reward_mark_synced(store, {ids[2], ids[3], ids[4]});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "disk I/O error");
  EXPECT_EQ(reward_unsynced(store, 10)->size(), 3u);
}

TEST_F(RewardTest, ExportMarksExactlyTheRowsItHandsOut) {
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(add("tool", false, 0, "2025-01-01 00:00:0" + std::to_string(i)));
  auto kept = reward_export_unsynced(store, 4, false);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->size(), 4u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM reward_audit WHERE synced = 1"), 0);

  auto first = reward_export_unsynced(store, 4, true);
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*first)[i].id, ids[i]);
    EXPECT_FALSE((*first)[i].synced);  // as read
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM reward_audit WHERE synced = 1 AND id IN ('" + ids[0] + "','" + ids[1] +
                  "','" + ids[2] + "','" + ids[3] + "')"),
            4);

  // A failing mark hands out nothing and marks nothing.
  sql("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON reward_audit WHEN old.id = '" + ids[5] +
      "' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  // ids[4] and ids[5] are still waiting and the trigger refuses ids[5], so a count that stays at 4
  // shows that ids[4] was not marked either. Once the trigger is dropped, both come out.
  auto refused = reward_export_unsynced(store, 10, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "disk I/O error");
  EXPECT_EQ(count("SELECT COUNT(*) FROM reward_audit WHERE synced = 1"), 4);
  sql("DROP TRIGGER refuse");
  auto rest = reward_export_unsynced(store, 10, true);
  ASSERT_TRUE(rest);
  ASSERT_EQ(rest->size(), 2u);
  EXPECT_EQ((*rest)[0].id, ids[4]);
  EXPECT_TRUE(reward_export_unsynced(store, 10, true)->empty());
}

// Callers that reach the store without the application's store slot (the
// chat agent's tools) still never get the same row twice.
TEST_F(RewardTest, ConcurrentExportsOnTheStoreShareNoRow) {
  // Makes rows r001 to r300 in one statement. Integer division spreads the times over minutes, for
  // example i = 125 gives 00:02:05, so no two rows share a created_at.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "INSERT INTO reward_audit (id, intent_class, created_at) SELECT printf('r%03d', i), 'tool', "
      "printf('2025-01-01 00:%02d:%02d', i / 60, i % 60) FROM n");
  std::vector<std::vector<std::string>> handed(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < handed.size(); ++t) {
    threads.emplace_back([&, t] {
      while (true) {
        auto batch = reward_export_unsynced(store, 9, true);
        if (!batch || batch->empty()) return;
        for (const auto& r : *batch) handed[t].push_back(r.id);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> unique;
  size_t total = 0;
  for (const auto& list : handed) {
    total += list.size();
    unique.insert(list.begin(), list.end());
  }
  // The total catches lost rows and the set catches repeated ones: one row handed out twice would
  // give a total of 301 against 300 unique ids.
  EXPECT_EQ(total, 300u);
  EXPECT_EQ(unique.size(), 300u);
}

TEST_F(RewardTest, UnreadableRowsFailListsButNotStats) {
  add("tool", false, 0, "2025-01-01 00:00:01");
  // The blob x'00' cannot be read as text for intent_class, and reward and canonical hold text
  // instead of numbers. One such row makes the whole list fail, while the statistics still count
  // it in the total.
  sql("INSERT INTO reward_audit(id, intent_class, reward, canonical) VALUES ('bad', x'00', 'text', 'x')");
  EXPECT_FALSE(reward_unsynced(store, 10));
  auto stats = reward_stats(store);
  ASSERT_TRUE(stats) << stats.error();
  EXPECT_EQ((*stats)["total"], 2);
  // The class that cannot be read as text is left out; the rest is answered.
  ASSERT_EQ((*stats)["by_intent_class"].size(), 1u);
  EXPECT_EQ((*stats)["by_intent_class"][0]["intent_class"], "tool");
}

}  // namespace
}  // namespace lumra::store
