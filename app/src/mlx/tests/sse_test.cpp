/*
 * Checks the reading of server-sent events from chat servers. SseSplitter takes the stream in
 * arbitrary pieces and hands out whole events, keeping an unfinished tail until its blank line
 * arrives. One event's text then goes to parse_sse_delta for the first content fragment, to
 * sse_finish_reason for the reason the answer ended, or to read_sse_event, which collects both in
 * one reading along with a server's error and token counts. The two single readers serve as the
 * reference for the combined one.
 */
#include "mlx/sse.h"

#include <gtest/gtest.h>

namespace lumra::mlx {
namespace {

// Gives one data line without a line ending, so that each case picks its own. The content is
// pasted in as it stands and must already be valid inside a JSON string: delta("hi") yields `data:
// {"choices":[{"delta":{"content":"hi"}}]}`.
std::string delta(const std::string& content) {
  return R"(data: {"choices":[{"delta":{"content":")" + content + R"("}}]})";
}

TEST(ParseSseDelta, CasesOfOneEvent) {
  struct Case {
    std::string event;
    std::optional<std::string> want;
  };
  // A line that is not JSON is passed over and the scan goes on, so "x" is found, while [DONE]
  // stops it and "late" is lost. The wanted text with U+FFFD is written in separate literals
  // because a hex escape takes in all hex digits after it: `\xBD` followed directly by `b` would
  // be read as one number.
  const Case cases[] = {
      {delta("hi") + "\n\n", "hi"},
      {delta("") + "\n\n", std::nullopt},                         // empty content hands on nothing
      {delta("a") + "\n" + delta("b") + "\n\n", "a"},             // first fragment wins
      {delta("") + "\n" + delta("b") + "\n\n", "b"},              // an empty one is skipped
      {"data: [DONE]\n\n", std::nullopt},
      {"data:[DONE]\n" + delta("late") + "\n\n", std::nullopt},   // [DONE] ends the scan
      {"data: not json\n" + delta("x") + "\n\n", "x"},
      {"event: x\n: comment\n" + delta("y") + "\r\n\r\n", "y"},
      {"   " + delta("pad") + "   \n", "pad"},                       // trimmed lines
      {delta("tail"), "tail"},                                      // last line without LF
      {"data:\n\n", std::nullopt},
      {R"(data: {"choices":[{"delta":{"content":null}}]})", std::nullopt},
      {R"(data: {"choices":[{"delta":{"role":"assistant"}}]})", std::nullopt},
      {R"(data: {"choices":[]})", std::nullopt},
      {R"(data: {"choices":[{"delta":{"content":"\u00e9\n"}}]})", "\xC3\xA9\n"},
      // A lone half of a surrogate pair becomes U+FFFD; a whole pair beside it stays.
      {R"(data: {"choices":[{"delta":{"content":"a\ud800b\ud83d\ude00c"}}]})",
       "a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80" "c"},
      // An event nested past the limit counts as no JSON at all.
      {R"(data: {"choices":[{"delta":{"content":"deep"}}],"x":)" + std::string(100000, '[') +
           std::string(100000, ']') + "}\n" + delta("next") + "\n\n",
       "next"},
  };
  // The event is printed on failure, since the loop's line number alone would not tell which case
  // broke.
  for (const auto& c : cases) EXPECT_EQ(parse_sse_delta(c.event), c.want) << c.event;
}

TEST(SseFinishReason, SkipsDoneAndEmptyPayloads) {
  EXPECT_EQ(sse_finish_reason(R"(data: {"choices":[{"delta":{},"finish_reason":"length"}]})"), "length");
  EXPECT_EQ(sse_finish_reason(R"(data: {"choices":[{"finish_reason":"stop"}]})"), "stop");
  // An empty reason is still a reason and is returned as an empty string; only null or a missing
  // field lets the scan go on.
  EXPECT_EQ(sse_finish_reason(R"(data: {"choices":[{"finish_reason":""}]})"), "");
  // Unlike in parse_sse_delta, [DONE] does not end the scan here: the reason on a later line is
  // still found.
  EXPECT_EQ(sse_finish_reason("data: [DONE]\ndata:\n" R"(data: {"choices":[{"finish_reason":"stop"}]})"), "stop");
  EXPECT_EQ(sse_finish_reason(R"(data: {"choices":[{"finish_reason":null}]})"
                              "\n" R"(data: {"choices":[{"finish_reason":"length"}]})"),
            "length");
  // No reason at all is nullopt, which callers can tell from the empty string above.
  EXPECT_EQ(sse_finish_reason(delta("x")), std::nullopt);
}

TEST(SseSplitter, EndsEventsAtBlankLinesOfEitherForm) {
  SseSplitter splitter;
  // The four separators are the combinations of LF and CRLF for the two line ends. Each event
  // keeps its separator as it arrived, and "data: e" has none, so it stays behind as the rest.
  splitter.append("data: a\n\ndata: b\r\n\r\ndata: c\r\n\ndata: d\n\r\ndata: e");
  std::vector<std::string> events;
  while (auto e = splitter.next_event()) events.emplace_back(*e);
  EXPECT_EQ(events, (std::vector<std::string>{"data: a\n\n", "data: b\r\n\r\n", "data: c\r\n\n", "data: d\n\r\n"}));
  EXPECT_EQ(splitter.rest(), "data: e");
}

// The separator `\r\n\r\n` arrives in three pieces. After the second the buffer ends in `\r\n\r`,
// which is not yet a blank line, so the splitter has to wait and then match across bytes from
// earlier appends.
TEST(SseSplitter, BlankLineSplitAcrossAppends) {
  SseSplitter splitter;
  splitter.append("data: a\r\n");
  EXPECT_FALSE(splitter.next_event());
  splitter.append("\r");
  EXPECT_FALSE(splitter.next_event());
  splitter.append("\ndata: b");
  auto e = splitter.next_event();
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, "data: a\r\n\r\n");
  EXPECT_EQ(splitter.rest(), "data: b");
}

}  // namespace
}  // namespace lumra::mlx

namespace lumra::mlx {
namespace {

// An index equal to lines.size() stands for "no line", so the loops build 8 × 9 × 9 = 648 events
// of one to three lines. The third line ends in CRLF to mix both line endings within one event. A
// change to the rules of one single reader has to be made in read_sse_event too, or this test
// fails.
TEST(ReadSseEvent, AgreesWithTheTwoReadersOnEveryMixOfLines) {
  const std::vector<std::string> lines = {
      R"(data: {"choices":[{"delta":{"content":"a"}}]})",
      R"(data: {"choices":[{"delta":{"content":""},"finish_reason":"length"}]})",
      R"(data: {"choices":[{"delta":{"content":"b"},"finish_reason":"stop"}]})",
      R"(data: {"choices":[{"finish_reason":null}]})",
      "data: [DONE]",
      "data:",
      "data: {broken",
      ": comment",
  };
  // Every sequence of up to three lines drawn from the set.
  for (size_t a = 0; a < lines.size(); ++a)
    for (size_t b = 0; b <= lines.size(); ++b)
      for (size_t c = 0; c <= lines.size(); ++c) {
        std::string event = lines[a] + "\n";
        if (b < lines.size()) event += lines[b] + "\n";
        if (c < lines.size()) event += lines[c] + "\r\n";
        SseReading reading = read_sse_event(event);
        // ASSERT stops at the first disagreement, so one broken rule does not print hundreds of
        // events.
        ASSERT_EQ(reading.delta, parse_sse_delta(event)) << event;
        ASSERT_EQ(reading.finish_reason, sse_finish_reason(event)) << event;
      }
}

// A status is taken only from a numeric code: "rate_limited", plain text and a missing code all
// give 0, which means an error of unknown status. `"error":null` is no error at all. The object
// after "error:" may hold the fields directly or wrapped in another "error".
TEST(ReadSseEvent, AnErrorEventIsReadWithItsStatusAndMessage) {
  struct Case {
    std::string event;
    std::optional<long> code;  // none: no error
    std::string message;
  };
  const Case cases[] = {
      {R"(data: {"error": {"message": "model exploded", "type": "server_error", "code": 500}})", 500, "model exploded"},
      {R"(data: {"error":{"code":503,"message":"caf\u00e9 \ud800"}})", 503, "caf\xC3\xA9 \xEF\xBF\xBD"},
      {R"(data: {"error":{"message":"no status","code":"rate_limited"}})", 0, "no status"},
      {R"(data: {"error":"plain text"})", 0, "plain text"},
      {R"(data: {"error":null})", std::nullopt, ""},
      {R"(data: {"choices":[{"delta":{"content":"x"}}]})", std::nullopt, ""},
      // Older llama.cpp servers end a failed 200 stream with an "error:" line.
      {R"(error: {"code":500,"message":"the request exceeds the available context size","type":"server_error"})", 500,
       "the request exceeds the available context size"},
      {R"(error: {"error":{"code":400,"message":"bad request"}})", 400, "bad request"},
      {"error: out of slots", 0, "out of slots"},
  };
  for (const Case& c : cases) {
    SseReading reading = read_sse_event(c.event + "\n\n");
    ASSERT_EQ(reading.error.has_value(), c.code.has_value()) << c.event;
    // Cases without an error stop here, because the lines below dereference it.
    if (!c.code) continue;
    EXPECT_EQ(reading.error->code, *c.code) << c.event;
    EXPECT_EQ(reading.error->message, c.message) << c.event;
  }
}

// llama.cpp's last event carries its "timings"; an OpenAI-style server
// sends "usage".
TEST(ReadSseEvent, TheServersOwnCountsAreRead) {
  SseReading timed = read_sse_event(
      R"(data: {"choices":[{"finish_reason":"length","index":0,"delta":{}}],"timings":{"cache_n":32,"prompt_n":1,"prompt_ms":2.32,"predicted_n":5,"predicted_ms":10.398,"predicted_per_second":480.86}})"
      "\n\n");
  EXPECT_EQ(timed.counts.predicted_tokens, 5u);
  // value_or(0) turns a missing time into a failed comparison instead of a read of an empty
  // optional.
  EXPECT_DOUBLE_EQ(timed.counts.predicted_ms.value_or(0), 10.398);
  EXPECT_EQ(timed.finish_reason, "length");
  SseReading used = read_sse_event(R"(data: {"choices":[],"usage":{"completion_tokens":42,"prompt_tokens":7}})" "\n\n");
  EXPECT_EQ(used.counts.completion_tokens, 42u);
  EXPECT_FALSE(used.counts.predicted_tokens);
  // A negative count, a count without its time and values of the wrong type are dropped without an
  // exception. predicted_n counts only together with predicted_ms: the second event has 4 tokens
  // but no duration, so nothing is reported.
  for (const char* odd : {R"(data: {"timings":{"predicted_n":-1,"predicted_ms":3}})",
                          R"(data: {"timings":{"predicted_n":4}})", R"(data: {"timings":"fast","usage":[1]})"}) {
    SseReading reading = read_sse_event(std::string(odd) + "\n\n");
    EXPECT_FALSE(reading.counts.predicted_tokens) << odd;
    EXPECT_FALSE(reading.counts.completion_tokens) << odd;
  }
}

}  // namespace
}  // namespace lumra::mlx
