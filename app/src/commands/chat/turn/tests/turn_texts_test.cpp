// The turn's fixed sentences are compared byte for byte by the interface,
// the guards and the model's training; their lengths catch a lost quote,
// dash or escape.
#include "commands/chat/turn/turn_texts.h"

#include <gtest/gtest.h>

namespace lumra::chat::turn {
namespace {

TEST(TurnTexts, FixedTextsHaveTheirExactLengths) {
  struct Case {
    std::string_view name;
    std::string_view text;
    size_t bytes;
  };
  const Case cases[] = {
      {"warming up", WARMING_UP_TEXT, 80},
      {"compacting", COMPACTING_STATUS, 34},
      {"fallback", FALLBACK_ANSWER, 63},
      {"casual fallback", CASUAL_FALLBACK, 30},
      {"echo placeholder", ECHO_PLACEHOLDER, 22},
      {"malformed", CORRECTION_MALFORMED_TOOL_CALL, 327},
      {"casual no tool", CORRECTION_CASUAL_NO_TOOL, 208},
      {"casual refusal", CORRECTION_CASUAL_REFUSAL, 160},
      {"ambiguous scope", CORRECTION_AMBIGUOUS_SCOPE, 713},
      {"echo notice", ECHO_NOTICE, 184},
      {"narrated edit", CORRECTION_NARRATED_EDIT, 350},
      {"unwritten document", CORRECTION_UNWRITTEN_DOCUMENT, 232},
      {"compactor prompt", COMPACTOR_SYSTEM_PROMPT, 105},
      {"ask_user reply line", ASK_USER_REPLY_LINE, 80},
      // The state block's head without its "\n{}".
      {"session state block", SESSION_STATE_BLOCK.substr(0, SESSION_STATE_BLOCK.size() - 3), 228},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.size(), c.bytes) << c.name;
  EXPECT_TRUE(COMPACTING_STATUS.ends_with("\xE2\x80\xA6"));
  EXPECT_TRUE(CORRECTION_MALFORMED_TOOL_CALL.ends_with("escaped as \\n."));
  EXPECT_NE(COMPACT_REQUEST_TEMPLATE.find(R"(tool_name \"title\" (id))"), std::string_view::npos);
}

TEST(TurnTexts, PlaceholdersAreFilledInOrderAndValuesAreNotRescanned) {
  EXPECT_EQ(fill_placeholders("[Tool Result: {}]\n{}", {"create_note", "Saved {} twice"}),
            "[Tool Result: create_note]\nSaved {} twice");
  EXPECT_EQ(fill_placeholders(CORRECTION_FILESYSTEM_ACCESS, {"/home/ann", "/home/ann", "*.pdf"}),
            "[System correction] You DO have filesystem access. You are running locally on this machine. Do NOT "
            "say you can't access files. Use the tool format to actually do it. The home directory is: /home/ann. "
            "Try:\n```tool\n{\"action\": \"find_files\", \"directory\": \"/home/ann/Desktop\", \"pattern\": "
            "\"*.pdf\"}\n```");
  // Fewer values than holes leave the rest as they stand.
  EXPECT_EQ(fill_placeholders("{} and {}", {"one"}), "one and {}");
  EXPECT_EQ(fill_placeholders("no holes", {"x"}), "no holes");
}

}  // namespace
}  // namespace lumra::chat::turn
