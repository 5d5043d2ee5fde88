#include "state/tool_metrics.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace lumra::state {
namespace {

TEST(ValidateTool, Table) {
  struct Case {
    const char* name;
    ToolValidationKind kind;
    const char* refusal;
  };
  const Case cases[] = {
      {"read_file", ToolValidationKind::Valid, ""},
      {"list_project_tasks", ToolValidationKind::Valid, ""},
      {"Read_File", ToolValidationKind::Unknown, ""},
      {"read_file ", ToolValidationKind::Unknown, ""},
      {"", ToolValidationKind::Unknown, ""},
      {"execute_code", ToolValidationKind::Disabled, "Not available — LUMRA does not execute code"},
      {"write_file", ToolValidationKind::Disabled, "Removed — use create_document or create_note instead"},
      {"edit_image", ToolValidationKind::Disabled, "Not available in this version"},
  };
  for (const auto& c : cases) {
    auto v = validate_tool(c.name);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    if (c.kind != ToolValidationKind::Valid) {
      EXPECT_EQ(v.name, c.name);
    }
    EXPECT_EQ(v.refusal, c.refusal) << c.name;
  }
}

TEST(ValidateTool, KnownNamesAreDistinctAndNoneIsDisabled) {
  std::set<std::string_view> names(kKnownTools.begin(), kKnownTools.end());
  EXPECT_EQ(names.size(), 42u);
  for (const auto& d : kDisabledTools) EXPECT_FALSE(names.contains(d.name));
}

TEST(ToolMetrics, KeepsTheLatestFiftyHallucinations) {
  ToolMetrics metrics;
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
