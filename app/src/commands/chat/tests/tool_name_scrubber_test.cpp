#include "commands/chat/tool_name_scrubber.h"

#include <gtest/gtest.h>

namespace lumra::chat {
namespace {

TEST(ScrubToolNames, RemovesWholeNamesAndTidiesAround) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"I will use Find_Files (the search) now.", "I will use (the search) now."},
      {"my_find_files and find_files2 stay", "my_find_files and find_files2 stay"},
      {"Call `find_files`.", "Call."},
      {"then ( list_scopes ) done", "then () done"},
      {"use create_note, then edit_document.", "use, then."},
      {"\xC3\xA9" "find_files stays (a letter before)", "\xC3\xA9" "find_files stays (a letter before)"},
      {"find_files\xC3\xA9 stays", "find_files\xC3\xA9 stays"},
      {"ASK_USER", ""},
      {"no names at all.  Double  spaces stay.", "no names at all.  Double  spaces stay."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(scrub_tool_names(in), out) << in;
  EXPECT_EQ(SCRUBBED_TOOL_NAMES.size(), 30u);
}

TEST(ToolNameScrubber, HoldsBackANamePrefixUntilItIsDecided) {
  ToolNameScrubber s;
  std::string out = s.push("Now I run find_fi");
  EXPECT_EQ(out.find("find"), std::string::npos);
  out += s.push("les to look.");
  out += s.finish();
  EXPECT_EQ(out, "Now I run to look.");

  ToolNameScrubber t;
  std::string kept = t.push("Now I run find_fi");
  kept += t.push("lesystem checks.");
  kept += t.finish();
  EXPECT_EQ(kept, "Now I run find_filesystem checks.");
}

}  // namespace
}  // namespace lumra::chat
