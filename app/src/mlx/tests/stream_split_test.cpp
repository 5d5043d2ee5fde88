// The streamed text must not depend on how the bytes arrive: events and
// UTF-8 characters may be cut anywhere.
#include <gtest/gtest.h>

#include <random>

#include "mlx/chat_client.h"
#include "test_support/log_capture.h"

namespace lumra::mlx {
namespace {

using testing::LogCapture;

// Builds one event whose delta carries `content`. The text is pasted into the JSON unescaped, so
// it must hold no quote, backslash or control character. An `end` of "\n" or "" leaves the event
// without its closing blank line.
std::string event(const std::string& content, const std::string& end = "\n\n") {
  return R"(data: {"choices":[{"index":0,"delta":{"content":")" + content + R"("}}]})" + end;
}

// Characters of one, two, three and four bytes, so that cuts can fall inside each length of UTF-8
// sequence.
const std::vector<std::string> kFragments = {"Hel", "lo ", "w\xC3\xB6rld", " \xE2\x82\xAC", "\xF0\x9F\x98\x80!"};

std::string stream_bytes(const std::string& end) {
  // A line starting with a colon is a comment in an event stream and must produce no fragment.
  std::string bytes = ": keep-alive" + end;
  for (const auto& f : kFragments) bytes += event(f, end);
  bytes += R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})" + end + "data: [DONE]" + end;
  return bytes;
}

std::vector<std::string> run(const std::vector<std::string_view>& pieces) {
  std::vector<std::string> seen;
  SseTextStream stream([&](const std::string& f) { seen.push_back(f); }, nullptr, nullptr);
  // Each feed must return true, also the one that carries the stop event or [DONE]; false is what
  // a cancel gives.
  for (auto piece : pieces) EXPECT_TRUE(stream.feed(piece));
  stream.finish();
  std::string joined;
  for (const auto& f : seen) joined += f;
  EXPECT_EQ(stream.text(), joined);
  return seen;
}

TEST(StreamSplit, EveryCutPositionGivesTheSameFragments) {
  for (const std::string end : {"\n\n", "\r\n\r\n"}) {
    const std::string bytes = stream_bytes(end);
    // Both ends are included: cut 0 and cut == size each make one of the two pieces empty, which
    // must change nothing.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      std::string_view all(bytes);
      ASSERT_EQ(run({all.substr(0, cut), all.substr(cut)}), kFragments) << "cut at " << cut;
    }
  }
}

TEST(StreamSplit, RandomPiecesAndSingleBytes) {
  const std::string bytes = stream_bytes("\n\n");
  // A fixed seed repeats the same cuts on each run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string_view> pieces;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t len = std::uniform_int_distribution<size_t>(1, 9)(rng);
      // substr shortens the last piece to what is left, so `at` may pass the end and simply stops
      // the loop.
      pieces.push_back(std::string_view(bytes).substr(at, len));
      at += len;
    }
    ASSERT_EQ(run(pieces), kFragments) << "round " << round;
  }
}

TEST(StreamSplit, LeftOverWithoutBlankLineIsParsedOnceAtTheEnd) {
  std::vector<std::string> seen;
  SseTextStream stream([&](const std::string& f) { seen.push_back(f); }, nullptr, nullptr);
  // Only "a" has its blank line. "b" ends in a single line feed and "c" in none, so both wait in
  // the buffer until finish().
  stream.feed(event("a") + event("b", "\n") + event("c", ""));
  EXPECT_EQ(seen, std::vector<std::string>{"a"});
  stream.finish();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));  // only the left-over's first fragment
  EXPECT_EQ(stream.text(), "ab");
}

TEST(StreamSplit, CancelDuringOnDeltaDropsTheRestOfTheBuffer) {
  std::atomic<bool> cancel{false};
  std::vector<std::string> seen;
  SseTextStream stream(
      [&](const std::string& f) {
        seen.push_back(f);
        // Set from inside the callback: "one" is already delivered, while "two" sits in the same
        // buffer and must not follow.
        cancel = true;
      },
      &cancel, nullptr);
  EXPECT_FALSE(stream.feed(event("one") + event("two")));
  EXPECT_FALSE(stream.feed(event("three")));
  // After a cancel, finish() must not deliver anything still buffered.
  stream.finish();
  EXPECT_EQ(seen, std::vector<std::string>{"one"});
  EXPECT_EQ(stream.text(), "one");
}

TEST(StreamSplit, FilledRollbackPointStopsLikeACancel) {
  std::optional<size_t> rollback;
  std::vector<std::string> seen;
  SseTextStream stream(
      [&](const std::string& f) {
        seen.push_back(f);
        // Filled while "b" is being delivered, so "b" still counts and "c" is dropped. The value 1
        // does not shorten text(), which stays "ab".
        if (seen.size() == 2) rollback = 1;
      },
      nullptr, &rollback);
  EXPECT_FALSE(stream.feed(event("a") + event("b") + event("c")));
  EXPECT_EQ(stream.text(), "ab");
}

TEST(StreamSplit, LengthFinishLogsTheTruncationWarningOnly) {
  LogCapture log;
  SseTextStream stream(nullptr, nullptr, nullptr);
  stream.feed(std::string(R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})") + "\n\n");
  EXPECT_TRUE(log.texts().empty());
  // The same stream goes on after a "stop" finish, which logged nothing, so the warning can only
  // come from "length".
  stream.feed(std::string(R"(data: {"choices":[{"delta":{},"finish_reason":"length"}]})") + "\n\n");
  EXPECT_TRUE(log.contains("Model hit the output/context ceiling (finish_reason=length) — response truncated"));
}

}  // namespace
}  // namespace lumra::mlx
