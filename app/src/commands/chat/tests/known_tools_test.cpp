/*
 * Checks the table of tool names and the verdicts built on it. A name a model calls is looked up
 * byte for byte and comes out as valid, unknown or disabled, the last with a refusal text to
 * answer with. The known names, the disabled names and the scrubber's names are separate lists, so
 * the tests also compare them with each other: known and disabled must not overlap, and scrubbed
 * names must be known.
 */
#include "commands/chat/known_tools.h"

#include <set>

#include <gtest/gtest.h>

#include "commands/chat/tool_name_scrubber.h"

namespace lumra::chat {
namespace {

TEST(KnownTools, DistinctNamesMatchedExactly) {
  // A set drops duplicates, so equal sizes prove that no name is listed twice.
  const std::set<std::string_view> names(KNOWN_TOOL_NAMES.begin(), KNOWN_TOOL_NAMES.end());
  EXPECT_EQ(names.size(), KNOWN_TOOL_NAMES.size());
  EXPECT_EQ(KNOWN_TOOL_NAMES.front(), "list_directory");
  EXPECT_EQ(KNOWN_TOOL_NAMES.back(), "list_project_tasks");
  EXPECT_TRUE(is_known_tool("saved_reading_list"));
  // Neither letter case nor a trailing blank is forgiven.
  EXPECT_FALSE(is_known_tool("Find_Files"));
  EXPECT_FALSE(is_known_tool("find_files "));
  EXPECT_FALSE(is_known_tool("write_file"));
  EXPECT_FALSE(is_known_tool(""));
}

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
    // The name is compared only for refused calls; an unknown one must come back exactly as given,
    // with its case and blanks.
    if (c.kind != ToolValidationKind::Valid) {
      EXPECT_EQ(v.name, c.name);
    }
    EXPECT_EQ(v.refusal, c.refusal) << c.name;
  }
}

TEST(ValidateTool, KnownNamesAreDistinctAndNoneIsDisabled) {
  std::set<std::string_view> names(KNOWN_TOOL_NAMES.begin(), KNOWN_TOOL_NAMES.end());
  EXPECT_EQ(names.size(), KNOWN_TOOL_NAMES.size());
  // A name in both lists would have two contradicting verdicts.
  for (const auto& d : kDisabledTools) EXPECT_FALSE(names.contains(d.name));
}

// The scrubber keeps its own shorter list, in its own order; it must never
// remove a word that is not a tool.
TEST(KnownTools, EveryScrubbedNameIsAKnownTool) {
  for (std::string_view name : SCRUBBED_TOOL_NAMES) EXPECT_TRUE(is_known_tool(name)) << name;
}

}  // namespace
}  // namespace lumra::chat
