#include "commands/chat/degeneration.h"

#include <gtest/gtest.h>

namespace lumra::chat {
namespace {

std::string block_of(std::size_t n, char seed) {
  std::string s;
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
  while (s.size() < n) {
    state = state * 1103515245u + 12345u;
    s += static_cast<char>('a' + (state >> 16) % 26);
  }
  return s;
}

TEST(RepeatedBlockStart, NeedsTheTailThreeTimesBefore) {
  EXPECT_EQ(repeated_block_start(std::string(599, 'a')), std::nullopt);
  const std::string block = block_of(200, 3);
  const std::string intro = "Intro text. ";
  const std::string looped = intro + block + block + block + block;
  EXPECT_EQ(repeated_block_start(looped), intro.size());
  // Only two earlier copies: no loop yet.
  EXPECT_EQ(repeated_block_start(intro + block_of(300, 1) + block + block + block), std::nullopt);
  // Characters, not bytes: a multi-byte intro counts by characters.
  const std::string wide = "\xC3\xA9\xC3\xA9\xC3\xA9 ";
  EXPECT_EQ(repeated_block_start(wide + block + block + block + block), 4u);
  // A run of one character repeats at every offset; hits 20 bytes apart count.
  EXPECT_EQ(repeated_block_start("x" + std::string(700, ' ')), 1u);
}

TEST(NormalizeWords, KeepsLettersAndDigitsOfLongerWords) {
  EXPECT_EQ(normalize_words("The report's DATA, é-école 2024 a1b2!"),
            (std::vector<std::string>{"reports", "data", "éécole", "2024", "a1b2"}));
  EXPECT_TRUE(normalize_words("a an the").empty());
}

TEST(DetectRoundDegeneration, TokenDoublingAndReplayNarration) {
  EXPECT_EQ(detect_round_degeneration("The report reports on inform information today", false),
            "token-doubling");
  EXPECT_EQ(detect_round_degeneration("The report reports on the data today", false), std::nullopt);
  EXPECT_EQ(detect_round_degeneration("data data data data data data", false), std::nullopt);
  EXPECT_EQ(detect_round_degeneration("abc abcd abc abcd abc", false), std::nullopt);
  EXPECT_EQ(detect_round_degeneration("short", true), std::nullopt);
  EXPECT_EQ(detect_round_degeneration("OK, let me re-read the file.", true), "replay-narration");
  EXPECT_EQ(detect_round_degeneration("OK, let me re-read the file.", false), std::nullopt);
  EXPECT_TRUE(detect_replay_narration("I'LL RE-READ it"));
  EXPECT_FALSE(detect_replay_narration("reading it once"));
}

TEST(DegenerateRollbackChars, KeepsUpToTheLastBreak) {
  EXPECT_EQ(degenerate_rollback_chars("no line feed"), 0u);
  EXPECT_EQ(degenerate_rollback_chars("intro\n\nloop loop"), 7u);
  EXPECT_EQ(degenerate_rollback_chars("a\n\nb\n\nc"), 6u);
  EXPECT_EQ(degenerate_rollback_chars("one\ntwo"), 4u);
  EXPECT_EQ(degenerate_rollback_chars("ends with blank\n\n"), 0u);
  EXPECT_EQ(degenerate_rollback_chars("\xC3\xA9t\xC3\xA9\n\nx"), 5u);
}

}  // namespace
}  // namespace lumra::chat
