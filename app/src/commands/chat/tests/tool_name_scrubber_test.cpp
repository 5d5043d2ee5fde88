#include "commands/chat/tool_name_scrubber.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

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
  const std::set<std::string_view> names(SCRUBBED_TOOL_NAMES.begin(), SCRUBBED_TOOL_NAMES.end());
  EXPECT_EQ(names.size(), SCRUBBED_TOOL_NAMES.size());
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

namespace lumra::chat {
namespace {

// Both scrubbers, the eager one releasing more at once, must end with the
// same text as scrubbing the whole stream in one go, however the stream is
// cut, and never take back what they released. Chains of names tidied
// against each other ("``ask_user``ask_user``") reach furthest back.
TEST(ToolNameScrubber, ScrubbingEndsWithTheWholeTextScrubbedHoweverItIsCut) {
  const std::vector<std::string> vocabulary = {
      "find_files", "ASK_USER", "list_scopes", "find_", "my_", "word", " ", "  ", "`", "``", "(", ")", ".",
      ",", "\n", "ok", "caf\xC3\xA9", "\xE2\x80\x83", "create_note", "edit", "_document", "2", "`````"};
  std::mt19937 rng(99);
  for (const bool eager : {true, false}) {
    SCOPED_TRACE(eager ? "eager" : "held");
    for (int round = 0; round < 400; ++round) {
      std::string text;
      const int tokens = 3 + static_cast<int>(rng() % 40);
      for (int t = 0; t < tokens; ++t) text += vocabulary[rng() % vocabulary.size()];
      const std::string whole = scrub_tool_names(text);
      for (int trial = 0; trial < 10; ++trial) {
        ToolNameScrubber scrubber(eager);
        std::string out;
        std::size_t prev = 0;
        const unsigned spacing = 1 + rng() % 6;
        for (std::size_t at = 1; at <= text.size(); ++at) {
          if (at < text.size() && rng() % spacing != 0) continue;
          out += scrubber.push(std::string_view(text).substr(prev, at - prev));
          ASSERT_TRUE(whole.starts_with(out)) << text << " | " << out;
          prev = at;
        }
        out += scrubber.finish();
        ASSERT_EQ(out, whole) << text;
      }
    }
  }
  // The chain the fuzz target found: every backtick goes in one go, so none
  // may be released before the second name is seen.
  ToolNameScrubber held;
  std::string out = held.push("`````");
  out += held.push("ask_user``ask_user``` x");
  out += held.finish();
  EXPECT_EQ(out, scrub_tool_names("`````ask_user``ask_user``` x"));
  EXPECT_EQ(out, " x");
}

TEST(ToolNameScrubber, EagerScrubbingReleasesAWordThatCannotBecomeAName) {
  ToolNameScrubber eager(true);
  EXPECT_EQ(eager.push("Hello"), "Hello");
  EXPECT_EQ(eager.push(" world,"), " world,");
  EXPECT_EQ(eager.push(" find"), "");  // may still become find_files
  EXPECT_EQ(eager.push("_files now."), " now.");
}

}  // namespace
}  // namespace lumra::chat
