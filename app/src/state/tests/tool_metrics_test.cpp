/*
 * Checks that the list of hallucinated tool calls is limited while their counter is not.
 */
#include "state/tool_metrics.h"

#include <gtest/gtest.h>

#include <regex>

namespace lumra::state {
namespace {

TEST(ToolMetrics, KeepsTheLatestFiftyHallucinations) {
  ToolMetrics metrics;
  // One more than the limit of 50: "tool_0" is pushed out, leaving "tool_1" to "tool_50", yet the
  // counter still reads 51.
  for (int i = 0; i < 51; ++i) metrics.record_hallucination("tool_" + std::to_string(i));
  EXPECT_EQ(metrics.tool_calls_hallucinated.load(), 51u);
  auto records = metrics.hallucinations_snapshot();
  ASSERT_EQ(records.size(), 50u);
  EXPECT_EQ(records.front().tool_name, "tool_1");
  EXPECT_EQ(records.back().tool_name, "tool_50");
  EXPECT_TRUE(std::regex_match(records.back().timestamp,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}\+00:00)")))
      << records.back().timestamp;
}

}  // namespace
}  // namespace lumra::state
