// Slow requests overlap: none waits for another. Overlap is shown by events
// at the stand-in (requests held there at the same time), never by timing.
#include <future>
#include <thread>

#include "relay_fixture.h"

namespace lumra::test {
namespace {

using nlohmann::json;

std::string body_saying(const std::string& word, bool stream) {
  return R"({"messages":[{"role":"user","content":")" + word + R"("}],"stream":)" + (stream ? "true" : "false") + "}";
}

using ConcurrencyTest = RelayTest;

TEST_F(ConcurrencyTest, TwoSlowRequestsAreHeldUpstreamAtTheSameTime) {
  start(json{{"replies",
              {{{"when", {{"contains", "alpha"}}}, {"steps", {{{"delta", "a1"}}, {{"gate", "A"}}, {{"delta", "a2"}}, {{"done", true}}}}},
               {{"when", {{"contains", "beta"}}}, {"gate", "B"}, {"text", "b"}}}}});
  auto streamed = std::async(std::launch::async, [&] {
    return http_post(relay->chat_url(), body_saying("alpha", true));
  });
  auto plain = std::async(std::launch::async, [&] {
    return http_post(relay->chat_url(), body_saying("beta", false));
  });
  bool both_held = standin->wait_for("gate_wait", 2);
  EXPECT_TRUE(both_held) << "the second request never reached the model server";
  EXPECT_EQ(http_get(relay->base_url() + "/health").status, 200);

  // B finishes while A is still held at its gate.
  standin->open_gate("B");
  auto b = plain.get();
  EXPECT_EQ(b.status, 200);
  EXPECT_EQ(json::parse(b.body)["choices"][0]["message"]["content"], "b");
  standin->open_gate("A");
  EXPECT_EQ(streamed.get().body, chunk(R"("a1")") + chunk(R"("a2")") + kDone);
}

TEST_F(ConcurrencyTest, SixteenStreamsAreServedTogether) {
  start(json{{"default", {{"steps", {{{"delta", "x"}}, {{"gate", "all"}}, {{"done", true}}}}}}});
  std::vector<std::future<HttpResponse>> streams;
  for (int i = 0; i < 16; ++i)
    streams.push_back(std::async(std::launch::async, [&] { return http_post(relay->chat_url(), body_saying("s", true)); }));
  EXPECT_TRUE(standin->wait_for("gate_wait", 16)) << "some streams waited for others";
  standin->open_gate("all");
  for (auto& stream : streams) EXPECT_EQ(stream.get().body, chunk(R"("x")") + kDone);
}

TEST_F(ConcurrencyTest, APacedAnswerDoesNotHoldUpOtherRequests) {
  // A prefill pause of ten minutes: the first request stays in its walk for
  // the whole test.
  start(json{{"replies", {{{"when", {{"stream", false}}}, {"text", "slow"}}, {{"fragments", {"quick"}}}}}},
        {{"LUMRA_PREFILL_OVERHEAD_MS", "600000"}});
  auto paced = std::async(std::launch::async, [&] {
    return http_post(relay->chat_url(), body_saying("slow", false), 60);
  });
  ASSERT_TRUE(standin->wait_for("reply_sent"));  // the model server answered; the walk has begun

  EXPECT_EQ(http_post(relay->chat_url(), body_saying("quick", true)).body, chunk(R"("quick")") + kDone);
  EXPECT_EQ(http_get(relay->base_url() + "/health").status, 200);
  EXPECT_EQ(paced.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  relay.reset();  // ends the walk with the process
  EXPECT_FALSE(paced.get().complete());
}

}  // namespace
}  // namespace lumra::test
