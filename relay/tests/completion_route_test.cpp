// Non-streamed chat completions through the relay, against the stand-in.
#include <chrono>

#include "relay_fixture.h"

namespace lumra::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Written without blanks because the forwarded body is compared as text, character by character.
// `kBody` is built from it and must stay below it, since both are initialised in order of
// definition.
const std::string kHi = R"([{"role":"user","content":"Hi"}])";
const std::string kBody = R"({"messages":)" + kHi + "}";

// The exact body the model server should receive. Limits and temperature are passed as JSON text,
// so "null" and "0.7" appear just as given; member order matters because the comparison is between
// strings.
std::string forwarded(const std::string& messages, const std::string& max_tokens, const std::string& temperature) {
  return R"({"model":"local","messages":)" + messages + R"(,"max_tokens":)" + max_tokens +
         R"(,"temperature":)" + temperature + R"(,"stream":false})";
}

using CompletionRelayTest = RelayTest;

TEST_F(CompletionRelayTest, AnswersTheModelServersTextWithFieldsInOrder) {
  // Leading, repeated and trailing blanks are there on purpose: trimming or joining them anywhere
  // on the way would change the answer's content.
  const std::string text = "  Hello   world\n";
  start(json{{"replies", {{{"text", text}, {"usage", {{"prompt_tokens", 3}, {"completion_tokens", 2}}}}}}});
  // Taken before the request, so `created` may not be earlier; the 5 seconds checked below leave
  // room for a slow machine.
  auto before = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  // Sends a stop list, top_p and a model name of its own. None of them may show up in the
  // forwarded body compared at the end, where the model is "local".
  auto response = http_post(relay->chat_url(),
                            R"({"messages":)" + kHi + R"(,"stream":false,"stop":["</s>"],"top_p":0.9,"model":"m"})");
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_TRUE(response.content_type.starts_with("application/json"));

  // The ordered type keeps members as they arrived, while plain json would sort them and hide a
  // wrong order.
  auto answer = ordered_json::parse(response.body);
  EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"choices", "created", "model", "usage", "_rly_metadata"}));
  ASSERT_EQ(answer["choices"].size(), 1u);
  // Comparing dumps checks the order of the members as well as their values.
  EXPECT_EQ(answer["choices"][0].dump(),
            ordered_json({{"finish_reason", "stop"}, {"index", 0},
                          {"message", {{"role", "assistant"}, {"content", text}}}}).dump());
  EXPECT_GE(answer["created"].get<std::int64_t>(), before);
  EXPECT_LE(answer["created"].get<std::int64_t>(), before + 5);
  EXPECT_EQ(answer["model"], "lumra-rly-shielded");
  // Parsed again as plain json, so the order inside `usage` plays no part in this check.
  EXPECT_EQ(json::parse(answer["usage"].dump()), json({{"prompt_tokens", 3}, {"completion_tokens", 2}}));

  const auto& metadata = answer["_rly_metadata"];
  EXPECT_EQ(keys_of(metadata), (std::vector<std::string>{"blocks_processed", "denoising_steps_per_block",
                                                         "total_time_ms", "effective_tok_per_sec",
                                                         "timing_profile", "block_states_sample"}));
  // Two words fit in one block of eight.
  EXPECT_EQ(metadata["blocks_processed"], 1);
  EXPECT_EQ(metadata["denoising_steps_per_block"], 4);
  EXPECT_GT(metadata["total_time_ms"].get<double>(), 0);
  EXPECT_GT(metadata["effective_tok_per_sec"].get<double>(), 0);
  EXPECT_EQ(metadata["timing_profile"], "sdar_block8_steps4");
  // One block with four steps gives four states. A fatal check, because index 3 is read next.
  ASSERT_EQ(metadata["block_states_sample"].size(), 4u);
  const auto& last = metadata["block_states_sample"][3];
  EXPECT_EQ(keys_of(last), (std::vector<std::string>{"block", "confidences", "mask_count", "step", "total_steps"}));
  auto words = last["block"].get<std::vector<std::string>>();
  // Sorted first, so the test does not depend on the order of words within the block.
  std::sort(words.begin(), words.end());
  // Each word keeps the blanks that follow it; the two leading blanks of the text belong to
  // neither word.
  EXPECT_EQ(words, (std::vector<std::string>{"Hello   ", "world\n"}));
  // By the last step no position of the block is still masked.
  EXPECT_EQ(last["mask_count"], 0);

  // Only the three members reach the model server, with the defaults.
  EXPECT_EQ(standin->request_bodies(), std::vector<std::string>{forwarded(kHi, "256", "0.7")});
}

TEST_F(CompletionRelayTest, DefaultsApplyOnlyToAbsentMembers) {
  start(json{{"default", {{"text", "ok"}}}});
  // An explicit null counts as present and is forwarded as null instead of being replaced by the
  // default. The last case also shows that "stream":0 is served as a plain completion and
  // forwarded as false.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"messages":)" + kHi + R"(,"max_tokens":null})", forwarded(kHi, "null", "0.7")},
      {R"({"temperature":0.2,"messages":)" + kHi + R"(,"max_tokens":12})", forwarded(kHi, "12", "0.2")},
      {R"({"messages":)" + kHi + R"(,"temperature":null,"stream":0})", forwarded(kHi, "256", "null")},
  };
  for (const auto& [body, expected] : cases) {
    ASSERT_EQ(http_post(relay->chat_url(), body).status, 200) << body;
    // The newest recorded body belongs to the request just answered, since the posts run one after
    // another.
    EXPECT_EQ(standin->request_bodies().back(), expected) << body;
  }
}

TEST_F(CompletionRelayTest, FallsBackToReasoningContentAndKeepsUsageAsSent) {
  start(json{{"replies",
              {{{"text", ""}, {"reasoning", "thought it through"}, {"omit_usage", true}},
               {{"text", nullptr}, {"reasoning", "null content"}, {"usage", nullptr}},
               {{"text", "content wins"}, {"reasoning", "ignored"}},
               {{"body", R"({"choices":[{"message":{"content":"x"}}],"usage":{"z":1,"a":{"y":2,"b":3}}})"}},
               {{"body", R"({"choices":[{"message":{"content":"lone \udc00 half"}}]})"}}}}});
  auto first = ordered_json::parse(http_post(relay->chat_url(), kBody).body);
  EXPECT_EQ(first["choices"][0]["message"]["content"], "thought it through");
  // A reply without `usage` yields an empty object, whereas the next reply's explicit null stays
  // null.
  EXPECT_EQ(first["usage"], ordered_json::object());
  auto second = ordered_json::parse(http_post(relay->chat_url(), kBody).body);
  EXPECT_EQ(second["choices"][0]["message"]["content"], "null content");
  EXPECT_TRUE(second["usage"].is_null());
  auto third = ordered_json::parse(http_post(relay->chat_url(), kBody).body);
  EXPECT_EQ(third["choices"][0]["message"]["content"], "content wins");
  auto fourth = ordered_json::parse(http_post(relay->chat_url(), kBody).body);
  // The members z, a and y, b are deliberately out of alphabetical order, so sorting on the way
  // through would fail this check.
  EXPECT_EQ(fourth["usage"].dump(), R"({"z":1,"a":{"y":2,"b":3}})");
  // Half of a surrogate pair costs one character, not the reply.
  auto fifth = ordered_json::parse(http_post(relay->chat_url(), kBody).body);
  EXPECT_EQ(fifth["choices"][0]["message"]["content"], "lone \xEF\xBF\xBD half");
}

TEST_F(CompletionRelayTest, SeventeenWordsSampleEightStatesOfThreeBlocks) {
  std::string text;
  // Every word ends in a blank, the last one included, so the content check also covers a trailing
  // blank.
  for (int i = 0; i < 17; ++i) text += "word" + std::to_string(i) + " ";
  start(json{{"replies", {{{"text", text}}}}});
  auto answer = ordered_json::parse(http_post(relay->chat_url(), kBody).body);
  EXPECT_EQ(answer["choices"][0]["message"]["content"], text);
  // 17 words at eight to a block make 8 + 8 + 1, hence three blocks.
  EXPECT_EQ(answer["_rly_metadata"]["blocks_processed"], 3);
  // Three blocks of four steps would come to 12 states; the sample holds only 8.
  EXPECT_EQ(answer["_rly_metadata"]["block_states_sample"].size(), 8u);
}

TEST_F(CompletionRelayTest, ModelServerFailuresAnswer500WithAPlainText) {
  struct Case {
    std::string name;
    json reply;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"error status", {{"status", 503}, {"message", "Loading model"}}, "503"},
      {"not JSON", {{"body", "<html>oops</html>"}}, "not a JSON object"},
      {"no choices", {{"body", R"({"choices":[]})"}}, "no choices"},
      {"no message", {{"body", R"({"choices":[{"text":"x"}]})"}}, "no message"},
      {"message not an object", {{"body", R"({"choices":[{"message":"x"}]})"}}, "no message"},
      {"connection cut mid-body", {{"text", "cut short"}, {"drop", true}}, "model server"},
      {"an error naming the request", {{"status", 400}, {"body", R"({"error":{"code":400,"message":"too long","prompt":"SECRET conversation"}})"}},
       "model server answered status 400: too long"},
  };
  json replies = json::array();
  // Queued in the order of `cases`, so the loop below meets each reply together with its own
  // expectation.
  for (const auto& c : cases) replies.push_back(c.reply);
  start(json{{"replies", replies}, {"default", {{"text", "fine again"}}}});
  for (const auto& c : cases) {
    auto response = http_post(relay->chat_url(), kBody);
    EXPECT_EQ(response.status, 500) << c.name;
    EXPECT_TRUE(response.content_type.starts_with("text/plain")) << c.name;
    EXPECT_NE(response.body.find(c.says), std::string::npos) << c.name << ": " << response.body;
    // Only the last reply contains this word, in a member beside the message. The relay may pass
    // on the message but not the request text next to it.
    EXPECT_EQ(response.body.find("SECRET"), std::string::npos) << c.name << ": " << response.body;
  }
  // The queued replies are used up by now, so the default answers and shows that none of the
  // failures stopped the relay.
  EXPECT_EQ(http_post(relay->chat_url(), kBody).status, 200);
}

// A reply whose bytes are not all UTF-8 is answered with U+FFFD in their
// place, not refused as unreadable.
TEST_F(CompletionRelayTest, RawBytesThatAreNotUtf8BecomeReplacementCharacters) {
  // {"choices":[{"message":{"role":"assistant","content":"caf\u00e9 <ff> and <e2 82> more"}}]}
  start(json{{"replies", {{{"body_hex", "7b 22 63 68 6f 69 63 65 73 22 3a 5b 7b 22 6d 65 73 73 61 67 65 22 3a 7b 22 72 6f 6c 65 22 3a 22 61 73 73 69 73 74 61 6e 74 22 2c 22 63 6f 6e 74 65 6e 74 22 3a 22 63 61 66 c3 a9 20 ff 20 61 6e 64 20 e2 82 20 6d 6f 72 65 22 7d 7d 5d 7d"}}}}});
  auto response = http_post(relay->chat_url(), kBody);
  ASSERT_EQ(response.status, 200) << response.body;
  // The valid pair c3 a9 stays "é". The single byte ff becomes one replacement character, and so
  // does the unfinished sequence e2 82, which does not count as two.
  EXPECT_EQ(json::parse(response.body)["choices"][0]["message"]["content"],
            "caf\u00e9 \ufffd and \ufffd more");
}

TEST(CompletionRelay, AnUnreachableOrSilentModelServerIs500) {
  // Nothing is expected to listen on a port just reported free, so the connection itself fails.
  RelayProcess unreachable({{"LUMRA_BACKEND_URL", "http://127.0.0.1:" + std::to_string(free_port())}});
  auto refused = http_post(unreachable.chat_url(), kBody);
  EXPECT_EQ(refused.status, 500);
  EXPECT_NE(refused.body.find("model server"), std::string::npos) << refused.body;

  // The reply waits behind a gate that stays closed, so the 0.3 second limit has to run out first.
  StandinProcess silent(json{{"replies", {{{"gate", "never"}, {"text", "late"}}}}});
  RelayProcess relay({{"LUMRA_BACKEND_URL", silent.base_url()}, {"LUMRA_BACKEND_TIMEOUT", "0.3"}});
  auto timed_out = http_post(relay.chat_url(), kBody);
  EXPECT_EQ(timed_out.status, 500);
  EXPECT_NE(timed_out.body.find("did not answer within 0.3 s"), std::string::npos) << timed_out.body;
  // Opened only after the checks, because a reply let through earlier could arrive in time and the
  // request would not fail.
  silent.open_gate("never");
}

TEST_F(CompletionRelayTest, BadRequestBodiesGetAClearErrorAndTheRelayKeepsServing) {
  start(json{{"default", {{"text", "ok"}}}});
  // Covers an empty body, a truncated one and plain text, then valid JSON that is not an object,
  // which gets a different message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not valid JSON"},       {"{\"messages\":", "not valid JSON"}, {"not json", "not valid JSON"},
      {"[1,2]", "must be a JSON object"}, {"\"text\"", "must be a JSON object"},
  };
  for (const auto& [body, says] : cases) {
    auto response = http_post(relay->chat_url(), body);
    // Faults in the client's own body are answered with 500 as well, not with a 400.
    EXPECT_EQ(response.status, 500) << body;
    EXPECT_NE(response.body.find(says), std::string::npos) << body << ": " << response.body;
  }
  // A missing `messages` goes on as an empty list; the model server refuses it.
  auto missing = http_post(relay->chat_url(), R"({"max_tokens":3})");
  EXPECT_EQ(missing.status, 500);
  // The status named in the text is the model server's, which shows that the request was forwarded
  // and refused there.
  EXPECT_NE(missing.body.find("status 400"), std::string::npos) << missing.body;
  // Confirms the empty list went out, with the given limit of 3 and the default temperature.
  EXPECT_EQ(standin->request_bodies().back(), forwarded("[]", "3", "0.7"));
  EXPECT_EQ(http_post(relay->chat_url(), kBody).status, 200);
}

TEST_F(CompletionRelayTest, HugeBodiesAreRefusedUnreadAndLargeOnesPassThrough) {
  start(json{{"default", {{"text", "ok"}}}});
  // 65 MiB, one above the limit of 64 MiB. The content is not JSON either, so an answer of 413
  // shows that size is judged before the body is parsed.
  std::string huge(65u << 20, 'x');
  auto refused = http_post(relay->chat_url(), huge);
  EXPECT_EQ(refused.status, 413) << refused.error;
  EXPECT_NE(refused.body.find("larger than 64 MiB"), std::string::npos) << refused.body;

  // 10 MiB of content, well under the limit, must reach the model server whole.
  std::string content(10u << 20, 'y');
  auto large = http_post(relay->chat_url(), R"({"messages":[{"role":"user","content":")" + content + R"("}]})");
  EXPECT_EQ(large.status, 200) << large.body.substr(0, 200);
  // The forwarded body has to be longer than the content alone, since the members around it add
  // bytes; a shortened body would leave this false.
  bool seen = false;
  for (const auto& event : standin->events())
    if (event["event"] == "request" && event["body_bytes"].get<std::size_t>() > content.size()) seen = true;
  EXPECT_TRUE(seen);
  // The relay still answers after both the refused and the large request.
  EXPECT_EQ(http_get(relay->base_url() + "/health").status, 200);
}

}  // namespace
}  // namespace lumra::test
