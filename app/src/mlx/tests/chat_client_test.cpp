// The chat-completion client against the stand-in model server, run as a
// real process on a free port.
#include "mlx/chat_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "standin_harness/standin_process.h"
#include "test_support/free_port.h"
#include "test_support/log_capture.h"

namespace lumra::mlx {
namespace {

using nlohmann::json;
using lumra::test::StandinProcess;

// The first duration is the client's overall time-out. It is long enough not to interfere here;
// the test of the silence bound builds its own client with a short one.
const HttpClient kClient{std::chrono::seconds(120), std::chrono::seconds(5)};
const ChatMessages kMessages{json{{"role", "system"}, {"content", "Be brief."}},
                             json{{"role", "user"}, {"content", "Hi \xC3\xA9"}}};

json reply(json fields) { return json{{"replies", json::array({std::move(fields)})}}; }

// What one streamed request gave: the final text or error, and the pieces the callback saw. They
// are kept apart because a stream can fail after it has already handed on text.
struct Streamed {
  Result<std::string> result;
  std::vector<std::string> fragments;
};

// Runs a stream to its end and collects both views of it. The default cancel flag is a temporary
// that lives until the calling expression ends, which is long enough because the request blocks.
// The rollback is left empty, so it plays no part in how these streams end.
Streamed stream(const StandinProcess& server, const std::atomic<bool>& cancel = std::atomic<bool>{false}) {
  Streamed out;
  std::optional<size_t> rollback;
  out.result = chat_stream_text(
      kClient, server.base_url(), kMessages, 0.45f, 256,
      [&](const std::string& f) { out.fragments.push_back(f); }, cancel, rollback);
  return out;
}

TEST(ChatCompletion, SendsTheExactBodyAndReturnsTheContent) {
  StandinProcess server(reply({{"text", "Hello there"}}));
  auto text = chat_completion(kClient, server.base_url(), kMessages, 0.45f, 300);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "Hello there");
  ASSERT_EQ(server.request_bodies().size(), 1u);
  // Compared with the builder's own output; the literal bytes are pinned by the tests of
  // chat_request_body, so a change of format has to be made there and not here.
  EXPECT_EQ(server.request_bodies()[0], chat_request_body(kMessages, 0.45f, 300, false));
}

TEST(ChatCompletion, DefaultFormAsksFor2048Tokens) {
  StandinProcess server(reply({{"text", "ok"}}));
  ASSERT_TRUE(chat_completion_default(kClient, server.base_url(), kMessages, 0.3f));
  EXPECT_EQ(json::parse(server.request_bodies().at(0))["max_tokens"], 2048);
}

TEST(ChatCompletion, AnswerShapesAndTheirTexts) {
  // One scripted answer and what the client makes of it. `want` holds either the text or the
  // error; an error with an empty text stands for a JSON parser failure, whose exact wording is
  // not pinned.
  struct Case {
    json reply;
    Result<std::string> want;
  };
  const Case cases[] = {
      {{{"status", 500}, {"body", "boom"}}, fail("Inference error (500 Internal Server Error): boom")},
      {{{"status", 503}, {"body", "busy"}}, fail("Inference error (503 Service Unavailable): busy")},
      {{{"status", 299}, {"body", R"({"choices":[{"message":{"content":"odd"}}]})"}}, "odd"},
      {{{"status", 599}, {"body", "x"}}, fail("Inference error (599 <unknown status code>): x")},
      // The server's message, not its body (which may echo the request).
      {{{"status", 400}, {"body", R"({"error":{"code":400,"message":"too long","prompt":"the whole conversation"}})"}},
       fail("Inference error (400 Bad Request): too long")},
      {{{"status", 200}, {"body", R"({"choices":[{"message":{"content":null}}]})"}}, fail("no content in model response")},
      {{{"status", 200}, {"body", R"({"choices":[]})"}}, fail("no content in model response")},
      {{{"status", 200}, {"body", R"({"choices":[{"message":{"content":""}}]})"}}, ""},
      // Half of a surrogate pair costs one character, not the reply.
      {{{"status", 200}, {"body", R"({"choices":[{"message":{"content":"a\ud800b\ud83d\ude00"}}]})"}},
       "a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80"},
      {{{"status", 200}, {"body", "not json"}}, fail("")},  // parser error, text checked below
      {{{"status", 200}, {"body", R"({"choices":[{"message":{"content":"deep"}}],"x":)" + std::string(100000, '[') +
                                      std::string(100000, ']') + "}"}},
       fail("model response is nested deeper than 512 levels")},
  };
  for (const auto& c : cases) {
    // A new server for each case, since each script holds a single reply.
    StandinProcess server(reply(c.reply));
    auto got = chat_completion(kClient, server.base_url(), kMessages, 0.45f, 8);
    if (c.want) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *c.want);
    } else if (c.want.error().empty()) {
      // Must come before the exact comparison below, which would otherwise look for an empty error
      // text.
      ASSERT_FALSE(got);
      EXPECT_NE(got.error().find("parse error"), std::string::npos) << got.error();
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.want.error());
    }
  }
}

TEST(ChatCompletion, RefusedConnectionGivesTheClientText) {
  // Nothing listens on a port that was just found free, so the connection is refused at once and
  // no time-out is involved.
  const std::string base = "http://127.0.0.1:" + std::to_string(testing::free_port());
  auto got = chat_completion(kClient, base, kMessages, 0.45f, 8);
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().find("Couldn't connect"), std::string::npos) << got.error();
  // A malformed address has to come back as an error value too, not as an exception; its text is
  // left open.
  auto bad = chat_completion(kClient, "not a url at all", kMessages, 0.45f, 8);
  EXPECT_FALSE(bad);
}

TEST(ChatStream, SendsStreamTrueAndHandsOnFragmentsInOrder) {
  StandinProcess server(reply({{"fragments", {"Hel", "lo ", "w\xC3\xB6rld"}}}));
  Streamed got = stream(server);
  ASSERT_TRUE(got.result) << got.result.error();
  EXPECT_EQ(*got.result, "Hello w\xC3\xB6rld");
  EXPECT_EQ(got.fragments, (std::vector<std::string>{"Hel", "lo ", "w\xC3\xB6rld"}));
  EXPECT_EQ(server.request_bodies().at(0), chat_request_body(kMessages, 0.45f, 256, true));
}

// Builds one server-sent event around a delta. The content is pasted into the JSON as it is, so it
// must not hold quotes, backslashes or control characters. `end` is the line break plus the blank
// line that closes the event.
std::string event(const std::string& content, const std::string& end = "\n\n") {
  return R"(data: {"choices":[{"index":0,"delta":{"content":")" + content + R"("}}]})" + end;
}

// Turns bytes into the spaced hex form of a script step: "\xC3\xA9" gives "c3 a9 ". The loop
// variable is unsigned because a signed char would make bytes from 0x80 up negative and print them
// with a minus sign. Hex also lets a step carry half a character, which would not be valid text in
// JSON.
std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) out += fmt::format("{:02x} ", c);
  return out;
}

// Writes `bytes` in separate sends cut at the given positions.
json raw_steps(const std::string& bytes, std::vector<size_t> cuts) {
  json steps = json::array();
  size_t at = 0;
  // The end of the input is the last cut, so the tail is sent as well: ten bytes with a cut at 3
  // go out as 0 to 3 and 3 to 10. The cuts must be given in ascending order, because `cut - at` is
  // unsigned and would wrap round.
  cuts.push_back(bytes.size());
  for (size_t cut : cuts) {
    steps.push_back({{"hex", hex(std::string_view(bytes).substr(at, cut - at))}});
    // The pause keeps neighbouring pieces from being joined into one read on the way, which would
    // hide the cut.
    steps.push_back({{"delay_ms", 15}});
    at = cut;
  }
  return steps;
}

TEST(ChatStream, PiecesCutInsideEventsAndCharactersGiveTheSameText) {
  const std::string bytes = event("caf\xC3\xA9 ") + event("\xE2\x82\xAC") + "data: [DONE]\n\n";
  // One byte into the two-byte é, so C3 and A9 arrive in different pieces; the euro sign below is
  // cut after two of its three bytes, and the blank line between its two newlines.
  const size_t inside_e_acute = bytes.find("\xC3\xA9") + 1;
  const size_t inside_euro = bytes.find("\xE2\x82\xAC") + 2;
  const size_t inside_blank_line = bytes.find("\n\n") + 1;
  // The cut at 5 falls right after "data:", before the space. The four positions are listed in the
  // order they occur in the bytes, as raw_steps needs.
  StandinProcess server(reply({{"steps", raw_steps(bytes, {5, inside_e_acute, inside_blank_line, inside_euro})}}));
  Streamed got = stream(server);
  ASSERT_TRUE(got.result) << got.result.error();
  // Two events give two fragments although the bytes came in five pieces: the events set the
  // fragment borders, not the network reads.
  EXPECT_EQ(got.fragments, (std::vector<std::string>{"caf\xC3\xA9 ", "\xE2\x82\xAC"}));
}

TEST(ChatStream, CrLfFramedEventsAreSplitLikeLfFramedOnes) {
  const std::string bytes = event("one ", "\r\n\r\n") + event("two ", "\r\n\r\n") + event("three", "\r\n\r\n") +
                            "data: [DONE]\r\n\r\n";
  // Cuts between the two CR LF pairs that close the first event, so the reader sees half of the
  // separator and has to wait for the rest.
  StandinProcess server(reply({{"steps", raw_steps(bytes, {bytes.find("\r\n\r\n") + 2})}}));
  Streamed got = stream(server);
  ASSERT_TRUE(got.result) << got.result.error();
  EXPECT_EQ(*got.result, "one two three");
  EXPECT_EQ(got.fragments.size(), 3u);
}

TEST(ChatStream, DoneDoesNotEndTheReadAndLengthIsWarned) {
  testing::LogCapture log;
  // The order matters: "b" comes after the [DONE] mark and must still be part of the text, because
  // the read goes on until the server closes the stream. The finish reason "length" in the middle
  // causes the warning but no error.
  json steps = json::array({{{"delta", "a"}}, {{"finish", "length"}}, {{"done", true}}, {{"delta", "b"}}});
  StandinProcess server(reply({{"steps", steps}}));
  Streamed got = stream(server);
  ASSERT_TRUE(got.result) << got.result.error();
  EXPECT_EQ(*got.result, "ab");
  EXPECT_TRUE(log.contains("Model hit the output/context ceiling (finish_reason=length) — response truncated"));
}

TEST(ChatStream, ErrorStatusGivesTheStreamText) {
  StandinProcess server(reply({{"status", 503}, {"body", "loading"}}));
  Streamed got = stream(server);
  ASSERT_FALSE(got.result);
  EXPECT_EQ(got.result.error(), "Inference stream error (503 Service Unavailable): loading");
  EXPECT_TRUE(got.fragments.empty());
}

TEST(ChatStream, AnErrorEventEndsTheStreamWithItsText) {
  const std::string error =
      "data: {\"error\":{\"code\":500,\"message\":\"boom mid-stream\",\"type\":\"server_error\"}}\n\n";
  // The delta after the error must not reach the callback: the stream ends at the error event, and
  // the text before it stays handed on.
  json steps = json::array({{{"delta", "partial"}}, {{"raw", error}}, {{"delta", "never"}}, {{"done", true}}});
  StandinProcess server(reply({{"steps", steps}}));
  Streamed got = stream(server);
  ASSERT_FALSE(got.result);
  EXPECT_EQ(got.result.error(), "Inference stream error (500 Internal Server Error): boom mid-stream");
  EXPECT_EQ(got.fragments, std::vector<std::string>{"partial"});

  // Also as the stream's last bytes, without the closing blank line.
  StandinProcess last(reply({{"steps", json::array({{{"raw", R"(data: {"error":"out of memory"})"}}})}}));
  got = stream(last);
  ASSERT_FALSE(got.result);
  EXPECT_EQ(got.result.error(), "Inference stream error: out of memory");
}

// The failures a real llama-server gives, before its stream and inside it.
TEST(ChatStream, AServersFailureReadsAsItsMessage) {
  // The token counts in the expected text come from the fields n_prompt_tokens and n_ctx of this
  // body.
  const std::string overflow =
      R"({"error":{"code":400,"message":"request (9028 tokens) exceeds the available context size (8192 tokens), try increasing it","type":"exceed_context_size_error","n_prompt_tokens":9028,"n_ctx":8192}})";
  const std::string overflow_text =
      "This conversation is longer than the model's context (9028 of 8192 tokens). Start a new chat, or send a shorter "
      "message.";
  struct Case {
    const char* name;
    json reply;
    std::string error;
    std::vector<std::string> fragments;
  };
  // Both overflow cases end in the same advice, but the older server's line carries no counts, so
  // the bracket with them is left out. That line has the same code and type as other server
  // errors, so it can be told apart by its message alone. It also starts with "error:" and not
  // "data:", and it arrives under status 200, so the status cannot be relied on to find a failure.
  const Case cases[] = {
      {"a context overflow before the stream", {{"status", 400}, {"body", overflow}}, overflow_text, {}},
      {"no projector for an image",
       {{"status", 500},
        {"body", R"({"error":{"code":500,"message":"image input is not supported - hint: if this is unexpected, you may need to provide the mmproj","type":"server_error"}})"}},
       "Inference stream error (500 Internal Server Error): image input is not supported - hint: if this is unexpected, "
       "you may need to provide the mmproj",
       {}},
      {"an older server's error line inside a 200 stream",
       {{"steps", json::array({{{"raw", R"(error: {"code":500,"message":"the request exceeds the available context size, try increasing the context size or enable context shift","type":"server_error"})"
                                        "\n\n"}}})}},
       "This conversation is longer than the model's context. Start a new chat, or send a shorter message.",
       {}},
      {"an error line after some text",
       {{"steps", json::array({{{"delta", "So far "}}, {{"raw", "error: {\"code\":500,\"message\":\"slot died\"}\n\n"}}})}},
       "Inference stream error (500 Internal Server Error): slot died",
       {"So far "}},
  };
  for (const Case& c : cases) {
    StandinProcess server(reply(c.reply));
    Streamed got = stream(server);
    ASSERT_FALSE(got.result) << c.name;
    EXPECT_EQ(got.result.error(), c.error) << c.name;
    // Text that came before the failure stays with the caller; only the last case has some.
    EXPECT_EQ(got.fragments, c.fragments) << c.name;
  }
}

TEST(ChatStream, TheServersCountsAreHandedBack) {
  // The counts travel in the closing chunk, beside an empty delta: predicted_n becomes
  // predicted_tokens and predicted_ms keeps its fraction.
  json steps = json::array({{{"delta", "a b"}},
                            {{"raw", R"(data: {"choices":[{"finish_reason":"stop","index":0,"delta":{}}],"timings":{"predicted_n":12,"predicted_ms":48.5}})"
                                     "\n\n"}},
                            {{"done", true}}});
  StandinProcess server(reply({{"steps", steps}}));
  std::optional<size_t> rollback;
  std::atomic<bool> cancel{false};
  ServerCounts counts;
  // The time-out is spelled out here because the counts pointer comes after it in the parameter
  // list.
  auto result = chat_stream_text(kClient, server.base_url(), kMessages, 0.45f, 64, [](const std::string&) {}, cancel,
                                 rollback, kChatRequestTimeout, &counts);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(counts.predicted_tokens, 12u);
  // A missing value turns into 0 and fails the comparison, where reading an empty optional would
  // be undefined.
  EXPECT_DOUBLE_EQ(counts.predicted_ms.value_or(0), 48.5);
}

TEST(ChatStream, ALoneSurrogateBesideAPairKeepsTheRestOfTheDelta) {
  json steps = json::array({{{"raw", R"(data: {"choices":[{"delta":{"content":"a\ud800b\ud83d\ude00c"}}]})" "\n\n"}},
                            {{"done", true}}});
  StandinProcess server(reply({{"steps", steps}}));
  Streamed got = stream(server);
  ASSERT_TRUE(got.result) << got.result.error();
  EXPECT_EQ(*got.result, "a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80" "c");
}

TEST(ChatStream, DroppedConnectionIsAReadErrorAfterTheFragmentsSoFar) {
  // The short delay lets the fragment reach the client before the connection is dropped, so the
  // loss falls in the middle of the stream.
  json steps = json::array({{{"delta", "partial"}}, {{"delay_ms", 20}}, {{"drop", true}}});
  StandinProcess server(reply({{"steps", steps}}));
  Streamed got = stream(server);
  ASSERT_FALSE(got.result);
  EXPECT_TRUE(got.result.error().starts_with("stream read error: ")) << got.result.error();
  EXPECT_EQ(got.fragments, std::vector<std::string>{"partial"});
}

TEST(ChatStream, CancelWhileTheServerIsSilentReturnsTheTextSoFar) {
  // The server sends one fragment and then waits on a gate nobody opens.
  json steps = json::array({{{"delta", "so far"}}, {{"gate", "never"}}, {{"delta", "late"}}});
  StandinProcess server(reply({{"steps", steps}}));
  std::atomic<bool> cancel{false};
  std::optional<size_t> rollback;
  std::vector<std::string> fragments;
  std::thread canceller;
  auto result = chat_stream_text(
      kClient, server.base_url(), kMessages, 0.45f, 64,
      [&](const std::string& f) {
        // The gate follows the first fragment, so this callback runs once. A second run would
        // assign to a thread that is still joinable, which ends the process.
        fragments.push_back(f);
        // Set from another thread once the stand-in is parked at its gate.
        canceller = std::thread([&] {
          server.wait_for("gate_wait", 1, "never");
          cancel = true;
        });
      },
      cancel, rollback);
  // Joined before the checks, because a failed ASSERT returns from the test and would destroy a
  // joinable thread.
  canceller.join();
  ASSERT_TRUE(result) << result.error();
  // A cancel counts as success and returns the text received so far, not an error.
  EXPECT_EQ(*result, "so far");
  EXPECT_EQ(fragments, std::vector<std::string>{"so far"});
}

TEST(ChatStream, RollbackFilledByTheCallbackStopsTheStream) {
  // The delay between fragments spreads them over separate reads, so the stop is tested while the
  // server is still sending.
  StandinProcess server(reply({{"fragments", {"a", "b", "c", "d"}}, {"fragment_delay_ms", 10}}));
  std::atomic<bool> cancel{false};
  std::optional<size_t> rollback;
  std::vector<std::string> fragments;
  auto result = chat_stream_text(
      kClient, server.base_url(), kMessages, 0.45f, 64,
      [&](const std::string& f) {
        fragments.push_back(f);
        // Filled from inside the callback, at "b". The stream stops there, so "c" and "d" are not
        // added, but the text comes back as "ab": the position 1 is not applied to it, and cutting
        // the text is left to the caller.
        if (fragments.size() == 2) rollback = 1;
      },
      cancel, rollback);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, "ab");
}

// A streamed request is bounded per silence, not as a whole: a long answer
// that keeps coming is read to its end, even past the client's own overall
// time-out, while a wait for the answer or a pause in it beyond the bound
// fails. A one-shot request stays bounded as a whole.
TEST(ChatStream, TheBoundHoldsForEachSilenceNotForTheWholeStream) {
  using std::chrono::milliseconds;
  // The overall time-out of 300 ms is kept below the 400 ms bound on purpose: a stream that still
  // obeyed it would fail in the trickle case.
  const HttpClient short_client{milliseconds(300), milliseconds(5000)};
  const milliseconds bound(400);
  json trickle = json::array();
  // Eight fragments 100 ms apart take about 800 ms, longer than both the client's 300 ms and the
  // bound of 400 ms, while each single gap stays well below the bound.
  for (int i = 0; i < 8; ++i) {
    trickle.push_back({{"delta", std::to_string(i)}});
    trickle.push_back({{"delay_ms", 100}});
  }
  struct Case {
    const char* name;
    json reply;
    std::string want_text;  // empty: a failure starting with want_error
    std::string want_error;
    std::vector<std::string> want_fragments;
  };
  // The 50 ms gap is allowed and the 1500 ms one is not, so "late" never arrives. A time-out
  // inside the stream carries the prefix "stream read error: "; one before the answer has begun
  // comes without it.
  const Case cases[] = {
      {"steady trickle longer than the bound", {{"steps", trickle}}, "01234567", "",
       {"0", "1", "2", "3", "4", "5", "6", "7"}},
      {"pause after the first fragments",
       {{"steps", json::array({{{"delta", "a"}}, {{"delay_ms", 50}}, {{"delta", "b"}}, {{"delay_ms", 1500}},
                               {{"delta", "late"}}})}},
       "", "stream read error: Timeout was reached: no data received for 400 milliseconds", {"a", "b"}},
      {"answer slower than the bound", {{"delay_ms", 1500}, {"fragments", {"late"}}}, "",
       "Timeout was reached: no data received for 400 milliseconds", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandinProcess server(reply(c.reply));
    std::atomic<bool> cancel{false};
    std::optional<size_t> rollback;
    std::vector<std::string> fragments;
    auto result = chat_stream_text(
        short_client, server.base_url(), kMessages, 0.45f, 64, [&](const std::string& f) { fragments.push_back(f); },
        cancel, rollback, bound);
    if (c.want_text.empty()) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.want_error);
    } else {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(*result, c.want_text);
    }
    // Checked after success and failure alike, since a time-out must not take back what was
    // already handed on.
    EXPECT_EQ(fragments, c.want_fragments);
  }

  // The client here allows 120 seconds, so a time-out against this 1500 ms answer can only come
  // from the 400 ms bound given with the request.
  StandinProcess slow(reply({{"text", "whole"}, {"delay_ms", 1500}}));
  auto one_shot = chat_completion(kClient, slow.base_url(), kMessages, 0.45f, 8, bound);
  ASSERT_FALSE(one_shot);
  EXPECT_TRUE(one_shot.error().starts_with("Timeout was reached")) << one_shot.error();
}

}  // namespace
}  // namespace lumra::mlx
