#include "commands/chat/known_tools.h"

#include <set>

#include <gtest/gtest.h>

#include "commands/chat/tool_name_scrubber.h"

namespace lumra::chat {
namespace {

TEST(KnownTools, FortyTwoDistinctNamesMatchedExactly) {
  const std::set<std::string_view> names(KNOWN_TOOL_NAMES.begin(), KNOWN_TOOL_NAMES.end());
  EXPECT_EQ(names.size(), 42u);
  EXPECT_EQ(KNOWN_TOOL_NAMES.front(), "list_directory");
  EXPECT_EQ(KNOWN_TOOL_NAMES.back(), "list_project_tasks");
  EXPECT_TRUE(is_known_tool("saved_reading_list"));
  EXPECT_FALSE(is_known_tool("Find_Files"));
  EXPECT_FALSE(is_known_tool("find_files "));
  EXPECT_FALSE(is_known_tool("write_file"));
  EXPECT_FALSE(is_known_tool(""));
}

// The scrubber keeps its own shorter list, in its own order; it must never
// remove a word that is not a tool.
TEST(KnownTools, EveryScrubbedNameIsAKnownTool) {
  for (std::string_view name : SCRUBBED_TOOL_NAMES) EXPECT_TRUE(is_known_tool(name)) << name;
}

}  // namespace
}  // namespace lumra::chat
