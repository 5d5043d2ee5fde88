/*
 * Checks the audit functions against a test store: success rates, the ranking of hallucinated
 * names, and the two lists. Rows go in through insert_entry, often by way of the fixture's add,
 * and are read back through the public functions. Raw SQL is used to clear the table and to plant
 * a row that cannot be read. JSON is partly compared as text, so key order matters there.
 */
#include <gtest/gtest.h>

#include "store/temp_store.h"
#include "tool_audit/tool_audit.h"

namespace lumra::store::tool_audit {
namespace {

class ToolAuditTest : public testing::TempStore {
 protected:
  void add(const std::string& name, ToolAuditStatus status, int times = 1) {
    // A failed ASSERT_TRUE leaves only add, not the test that called it; the test is marked failed
    // but carries on.
    for (int i = 0; i < times; ++i) ASSERT_TRUE(insert_entry(store.conn, name, status, std::nullopt));
  }
};

TEST_F(ToolAuditTest, SuccessRates) {
  struct Case {
    std::vector<std::pair<ToolAuditStatus, int>> rows;
    double rate;
  };
  const Case cases[] = {
      {{}, 1.0},
      {{{ToolAuditStatus::Executed, 3}, {ToolAuditStatus::Failed, 1}, {ToolAuditStatus::Hallucinated, 1}}, 0.6},
      {{{ToolAuditStatus::Disabled, 2}}, 0.0},
  };
  for (const auto& c : cases) {
    // The cases share one store, so rows left by the case before would skew this rate.
    sql("DELETE FROM tool_audit");
    for (auto [status, n] : c.rows) add("web_search", status, n);
    auto s = stats(store.conn);
    ASSERT_TRUE(s) << s.error();
    EXPECT_DOUBLE_EQ(s->success_rate, c.rate);
  }
  // The table still holds the last case, two disabled rows.
  auto s = stats(store.conn);
  EXPECT_EQ(s->total_calls, 2u);
  EXPECT_EQ(s->disabled, 2u);
  EXPECT_EQ(to_json(*s).dump(),
            R"({"total_calls":2,"executed":0,"failed":0,"disabled":2,"hallucinated":0,"success_rate":0.0,)"
            R"("top_hallucinations":[]})");
}

TEST_F(ToolAuditTest, TopHallucinationsKeepsTen) {
  // This makes 12 names and 14 rows. Only tool_5 occurs three times, so its first place is certain
  // while the order of the tied names is not.
  for (int i = 0; i < 12; ++i) add("tool_" + std::to_string(i), ToolAuditStatus::Hallucinated, i == 5 ? 3 : 1);
  auto s = stats(store.conn);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->top_hallucinations.size(), 10u);
  EXPECT_EQ(s->top_hallucinations[0], (std::pair<std::string, std::uint64_t>{"tool_5", 3}));
  EXPECT_EQ(to_json(*s)["top_hallucinations"][0].dump(), R"(["tool_5",3])");
}

TEST_F(ToolAuditTest, ListsAndBlockedFilter) {
  ASSERT_TRUE(insert_entry(store.conn, "read_file", ToolAuditStatus::Executed, std::nullopt));
  ASSERT_TRUE(insert_entry(store.conn, "fly", ToolAuditStatus::Hallucinated, std::string("unknown tool")));
  ASSERT_TRUE(insert_entry(store.conn, "shell", ToolAuditStatus::Disabled, std::string("disabled")));
  ASSERT_TRUE(insert_entry(store.conn, "web", ToolAuditStatus::Failed, std::nullopt));
  auto recent = recent_entries(store.conn, 50);
  ASSERT_TRUE(recent);
  EXPECT_EQ(recent->size(), 4u);
  auto blocked = blocked_entries(store.conn, 50);
  ASSERT_EQ(blocked->size(), 2u);
  for (auto& e : *blocked) EXPECT_TRUE(e.status == "hallucinated" || e.status == "disabled");
  EXPECT_TRUE(blocked_entries(store.conn, 0)->empty());
  EXPECT_EQ(text("SELECT COUNT(*) || '' FROM tool_audit WHERE tool_name = 'read_file' AND block_reason IS NULL"), "1");
  for (auto& e : *recent) {
    if (e.tool_name == "read_file") {
      EXPECT_FALSE(e.block_reason);
      EXPECT_EQ(to_json(e)["block_reason"], nullptr);
    }
  }
  // An unreadable row is skipped, not fatal.
  sql("INSERT INTO tool_audit(id, tool_name, status) VALUES ('bad', x'00', 'executed')");
  // Five rows now exist and the limit is 50, so a size of 4 can only come from dropping the row
  // whose tool_name is a blob.
  EXPECT_EQ(recent_entries(store.conn, 50)->size(), 4u);
}

}  // namespace
}  // namespace lumra::store::tool_audit
