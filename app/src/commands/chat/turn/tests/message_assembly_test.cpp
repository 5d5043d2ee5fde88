// The first round's messages: the window over the tab's history, the state
// block for what it leaves out, the image part and the inline context.
#include "commands/chat/turn/message_assembly.h"

#include <gtest/gtest.h>

#include "commands/chat/session_state.h"

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;

// The content is exactly `bytes` long, so a case can put the history right at the size limit. Id
// and time are fixed, since the window cases vary nothing but role and length.
SessionMessage entry(std::string role, size_t bytes, char fill = 'x') {
  return {"id", std::move(role), std::string(bytes, fill), "t"};
}

TEST(HistoryWindow, KeepsTheNewestTwoAndOlderOnesWhileTheyFit) {
  struct Case {
    const char* name;
    std::vector<size_t> sizes;  // oldest first
    // Counted from the oldest end: the left-out messages and the window together must add up to
    // the whole history.
    size_t left_out;
  };
  // The rows work out when a message costs its bytes plus 20 against a limit of 4000. In the
  // first, 1520 + 2020 = 3540 for the newest two, and 1020 more would make 4560. In the last, the
  // newest three cost 90 and the 3900-byte one would bring 4010, so the oldest stays out too,
  // though its 30 would fit.
  const Case cases[] = {
      {"1000, 2000, 1500: the oldest does not fit", {1000, 2000, 1500}, 1},
      {"one message", {5000}, 0},
      {"two huge messages are always kept", {9000, 9000}, 0},
      // 3960 running for the newest two, then 20 + 20 makes exactly 4000.
      {"an older message that just fits", {20, 1960, 1960}, 0},
      {"one byte more does not", {21, 1960, 1960}, 1},
      {"the walk stops at the first that does not fit", {10, 3900, 10, 10, 10}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SessionMessage> history;
    for (size_t i = 0; i < c.sizes.size(); ++i) history.push_back(entry(i % 2 ? "assistant" : "user", c.sizes[i]));
    HistoryWindow split = history_window(history);
    EXPECT_EQ(split.left_out.size(), c.left_out);
    EXPECT_EQ(split.window.size(), c.sizes.size() - c.left_out);
  }
}

TEST(FirstRound, LeftOutHistoryBecomesOneStateBlockBeforeTheWindow) {
  // The first message has 1029 bytes. The newer two already cost 2020 + 1520 = 3540, so it is the
  // one that gets compacted.
  std::vector<SessionMessage> history = {{"a", "user", "Please draft the budget memo " + std::string(1000, 'x'), "t"},
                                         entry("assistant", 2000),
                                         entry("user", 1500)};
  FirstRound round = assemble_first_round("SYS", history, std::nullopt, history.back().content, std::nullopt);
  ASSERT_EQ(round.messages.size(), 4u);
  EXPECT_EQ(round.messages[0], (Json{{"content", "SYS"}, {"role", "system"}}));
  EXPECT_EQ(round.messages[1]["role"], "system");
  const std::string block = round.messages[1]["content"];
  // The expected state comes from the same function, given just the left-out message. This checks
  // what is compacted and where it lands, not the wording of the summary.
  const std::string state = compact_history_to_state({history[0]});
  EXPECT_TRUE(block.starts_with("[SESSION STATE — earlier turns in this conversation, compacted."));
  EXPECT_TRUE(block.ends_with("again.]\n" + state));
  EXPECT_EQ(round.messages[2]["content"], history[1].content);
  // The user's text is both the newest history entry and an argument, yet it must appear once, as
  // the last message.
  EXPECT_EQ(round.messages[3], (Json{{"content", history[2].content}, {"role", "user"}}));

  FirstRound single = assemble_first_round("SYS", {{"a", "user", "hello there", "t"}}, std::nullopt, "hello there",
                                           std::nullopt);
  // With nothing left out there is no state block. The dump is compared as text, and
  // nlohmann::json sorts object keys, hence content before role.
  EXPECT_EQ(Json(single.messages).dump(),
            R"([{"content":"SYS","role":"system"},{"content":"hello there","role":"user"}])");
}

TEST(FirstRound, TheImageReplacesTheLastMessageAndItsTypeFollowsTheBase64) {
  struct Case {
    std::string base64;
    std::string mime;
  };
  // No type is passed in, so it has to come from the base64 text. The last row begins like neither
  // of the others and still expects image/png.
  const Case cases[] = {{"/9j/4AAQSkZJRg==", "image/jpeg"}, {"iVBORw0KGgo=", "image/png"}, {"R0lGODlh", "image/png"}};
  for (const Case& c : cases) {
    FirstRound round = assemble_first_round("SYS", {{"a", "user", "what is this?", "t"}}, c.base64, "what is this?",
                                            std::nullopt);
    // Still two messages: the one with the image takes the place of the history's last message
    // instead of following it.
    ASSERT_EQ(round.messages.size(), 2u);
    EXPECT_EQ(round.messages[1].dump(),
              R"({"content":[{"text":"what is this?","type":"text"},{"image_url":{"url":"data:)" + c.mime +
                  ";base64," + c.base64 + R"("},"type":"image_url"}],"role":"user"})");
  }
}

TEST(FirstRound, InlineContextGoesBeforeTheUsersText) {
  // The blanks at both ends must be gone from the message, while the inner line break stays.
  const std::string ctx = "  Document id: 7f3c-22\nTitle: Plan  ";
  const std::vector<SessionMessage> history = {{"a", "user", "shorten it", "t"}};
  FirstRound text = assemble_first_round("SYS", history, std::nullopt, "shorten it", ctx);
  EXPECT_EQ(text.messages[1]["content"], "Document id: 7f3c-22\nTitle: Plan\n\nshorten it");
  EXPECT_EQ(text.open_document_id, extract_doc_id_from_context(ctx));
  // Without this, the comparison above would also pass if both sides had found no id.
  ASSERT_TRUE(text.open_document_id);

  // With an image the context becomes a text part of its own, ahead of the user's text and the
  // image, and keeps its trailing blank line.
  FirstRound image = assemble_first_round("SYS", history, "iVBORw0KGgo=", "shorten it", ctx);
  const Json& parts = image.messages[1]["content"];
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], (Json{{"text", "Document id: 7f3c-22\nTitle: Plan\n\n"}, {"type", "text"}}));
  EXPECT_EQ(parts[1]["text"], "shorten it");

  // Only white space: nothing is added, yet a document id in it still counts.
  FirstRound blank = assemble_first_round("SYS", history, std::nullopt, "shorten it", "   \n ");
  EXPECT_EQ(blank.messages[1]["content"], "shorten it");
  EXPECT_FALSE(blank.open_document_id);
}

}  // namespace
}  // namespace lumra::chat::turn
