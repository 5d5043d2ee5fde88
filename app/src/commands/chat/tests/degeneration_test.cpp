#include "commands/chat/degeneration.h"
#include "commands/chat/tests/real_texts.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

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
  // A short phrase repeats at every period; hits 20 bytes apart count.
  std::string chant = "x";
  while (chant.size() < 700) chant += "Sure ";
  EXPECT_EQ(repeated_block_start(chant), 1u);
  // Blanks and rule lines repeat without being a loop.
  EXPECT_EQ(repeated_block_start("x" + std::string(700, ' ')), std::nullopt);
  std::string borders;
  for (int row = 0; row < 6; ++row) borders += "+" + std::string(250, '-') + "+\n| row " + std::to_string(row) + " |\n";
  EXPECT_EQ(repeated_block_start(borders), std::nullopt);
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
  EXPECT_EQ(detect_round_degeneration("Report reports, then inform information.", false), "token-doubling");
  // Ordinary text: joined by a short word or a mark, the longer first, or
  // the shorter inside the longer.
  EXPECT_EQ(detect_round_degeneration("direct or indirect, control controlled", false), std::nullopt);
  EXPECT_EQ(detect_round_degeneration("direct, indirect and cheese, cheeses", false), std::nullopt);
  EXPECT_EQ(detect_round_degeneration("the relay blockrelay and `bench/`: benchmarks", false), std::nullopt);
  EXPECT_EQ(detect_round_degeneration("constexpr const a; constexpr const b;", false), std::nullopt);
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

// None of the real texts may be taken for a loop, neither as the stream
// grows nor as a tool call's argument.
using testing::real_texts;

TEST(RealTexts, NoneIsTakenForALoop) {
  const auto texts = real_texts();
  ASSERT_GE(texts.size(), 6u);
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    std::optional<std::size_t> first_hit_end;
    for (std::size_t end = 1; end <= text.size() && !first_hit_end; ++end)
      if (repeated_block_start(std::string_view(text).substr(0, end))) first_hit_end = end;
    EXPECT_EQ(first_hit_end, std::nullopt);
    EXPECT_EQ(detect_round_degeneration(text, false), std::nullopt);
    const std::string call =
        "Saving it.\n```tool\n" +
        nlohmann::json{{"action", "create_note"}, {"arguments", {{"title", name}, {"content", text}}}}.dump() + "\n```";
    EXPECT_EQ(detect_round_degeneration(call, false), std::nullopt);
  }
}

// Real loops over the same texts are still caught: a paragraph written
// again and again.
TEST(RealTexts, LoopsOverThemAreStillCaught) {
  for (const auto& [name, text] : real_texts()) {
    SCOPED_TRACE(name);
    const std::string intro = "Here it is once more.\n\n";
    // The stretch of the text with the most letters and digits.
    size_t best = 0;
    size_t best_count = 0;
    for (size_t at = 0; at + 260 <= text.size(); at += 20) {
      const size_t n = static_cast<size_t>(std::count_if(text.begin() + at, text.begin() + at + 260,
                                                         [](unsigned char c) { return std::isalnum(c) != 0; }));
      if (n > best_count) best = at, best_count = n;
    }
    const std::string paragraph = std::string(text::first_chars(text.substr(best), 260)) + "\n\n";
    std::string looped = intro;
    for (int copy = 0; copy < 4; ++copy) looped += paragraph;
    // The loop is taken to begin where the block's last 200 characters
    // first occur.
    EXPECT_EQ(repeated_block_start(looped), text::char_count(intro + paragraph) - 200);
  }
}

}  // namespace
}  // namespace lumra::chat

namespace lumra::chat {
namespace {

// The watch over a growing text answers as the full search over each
// prefix it is shown, whatever the pieces.
TEST(RepeatedBlockWatch, AnswersAsTheFullSearchAtEveryPiece) {
  const std::string block = block_of(200, 3);
  const std::string wide = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  std::vector<std::pair<std::string, std::string>> texts = real_texts();
  texts.push_back({"looped", "Intro text. " + block + block + block + block + block});
  texts.push_back({"near misses", "Intro. " + block + "x" + block.substr(1) + block + "y" + block + block + block});
  texts.push_back({"wide", wide + block + wide + block + wide + block + wide + block + block});
  texts.push_back({"borders", [] {
                     std::string t = "| a | b |\n";
                     for (int i = 0; i < 60; ++i) t += "|---|---|\n| " + std::to_string(i) + " | x |\n";
                     return t + std::string(700, '-');
                   }()});
  texts.push_back({"chant", [] {
                     std::string t = "x";
                     for (int i = 0; i < 40; ++i) t += "la la la la la la la la la la la la la la la la ";
                     return t;
                   }()});
  for (const auto& [name, original] : texts) {
    for (const std::string& text : {original, original + original.substr(0, std::min<std::size_t>(900, original.size()))}) {
      SCOPED_TRACE(name);
      for (std::size_t step : {1u, 7u, 64u}) {
        RepeatedBlockWatch watch;
        std::size_t checks = 0;
        for (std::size_t end = step; end < text.size() + step; end += step) {
          const std::string_view prefix = std::string_view(text).substr(0, std::min(end, text.size()));
          const auto expected = repeated_block_start(prefix);
          ASSERT_EQ(watch.check(prefix), expected) << "at " << prefix.size() << " in steps of " << step;
          ++checks;
          if (expected) break;
        }
        EXPECT_GT(checks, 0u);
      }
    }
  }
  // A text that is not the one seen before starts the watch afresh.
  RepeatedBlockWatch watch;
  const std::string looped = "Intro text. " + block + block + block + block;
  EXPECT_EQ(watch.check(looped), repeated_block_start(looped));
  const std::string other = "Other start " + block + block + block + block;
  EXPECT_EQ(watch.check(other), repeated_block_start(other));
  EXPECT_EQ(watch.check("short"), std::nullopt);
}

}  // namespace
}  // namespace lumra::chat
