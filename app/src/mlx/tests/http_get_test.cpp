// The streamed GET against the stand-in web on loopback.
#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

#include "mlx/http.h"
#include "web_standin/web_standin.h"

namespace lumra::mlx {
namespace {

using namespace std::chrono_literals;

// The stand-in web; its /hops/0 page is the end of a redirect chain.
using Server = test::WebStandin;
constexpr const char* kArrived = "<html><title>Arrived</title><p>arrived</p></html>";

// What one transfer left behind. The body and the number of head callbacks are filled in as it
// runs, so they can be checked even when the outcome is an error.
struct Fetched {
  std::expected<GetOutcome, StreamFailure> outcome;
  std::string body;
  int heads = 0;
};

// Both callbacks return true every time, so a transfer ends by itself, by an error or through the
// options, not because the receiver refused it.
Fetched fetch(const std::string& url, const GetOptions& options) {
  Fetched out;
  out.outcome = http_get_stream(
      url, options,
      [&](const GetHead&) {
        ++out.heads;
        return true;
      },
      [&](std::string_view piece) {
        out.body.append(piece);
        return true;
      });
  return out;
}

GetOptions follow(int hops) {
  GetOptions options;
  options.max_redirects = hops;
  options.timeout = 10s;
  return options;
}

TEST(HttpGetStream, ReadsABodyAndReportsItsHead) {
  Server server;
  auto got = fetch(server.url("/ok"), follow(10));
  ASSERT_TRUE(got.outcome) << got.outcome.error().text;
  EXPECT_EQ(got.body, "hello");
  EXPECT_EQ(got.heads, 1);
  EXPECT_EQ(got.outcome->head.status, 200);
  EXPECT_EQ(got.outcome->head.content_length, 5u);
  EXPECT_EQ(got.outcome->head.content_type, "text/plain");
  EXPECT_EQ(got.outcome->body_bytes, 5u);

  // A 204 answer has no body, yet its head must still be reported once.
  auto empty = fetch(server.url("/empty"), follow(10));
  ASSERT_TRUE(empty.outcome);
  EXPECT_EQ(empty.heads, 1);
  EXPECT_EQ(empty.outcome->head.status, 204);
}

TEST(HttpGetStream, RedirectsAreFollowedUpToTheLimitAndCheckedEachHop) {
  Server server;
  // /hops/10 needs exactly ten redirects to reach /hops/0, which is still within the limit;
  // /hops/11 needs one more and fails. The reported address is that of the last page, not the one
  // asked for.
  auto ten = fetch(server.url("/hops/10"), follow(10));
  ASSERT_TRUE(ten.outcome) << ten.outcome.error().text;
  EXPECT_EQ(ten.body, kArrived);
  EXPECT_EQ(ten.outcome->head.url, server.url("/hops/0"));

  auto eleven = fetch(server.url("/hops/11"), follow(10));
  ASSERT_FALSE(eleven.outcome);
  EXPECT_FALSE(eleven.outcome.error().while_reading);
  EXPECT_EQ(eleven.outcome.error().text,
            "Number of redirects hit maximum amount: Maximum (10) redirects followed");
  EXPECT_FALSE(fetch(server.url("/loop"), follow(10)).outcome);

  for (const char* path : {"/to-ftp", "/to-file"}) {
    auto refused = fetch(server.url(path), follow(10));
    ASSERT_FALSE(refused.outcome) << path;
    EXPECT_TRUE(refused.outcome.error().text.starts_with("Redirect refused: ")) << refused.outcome.error().text;
    // The refusal comes before any head reaches the caller.
    EXPECT_EQ(refused.heads, 0);
  }

  // Without following, the redirect itself is the answer.
  auto unfollowed = fetch(server.url("/hops/1"), follow(0));
  // A limit of 0 means that redirects are not followed, so the first one is a normal result and
  // not an error.
  ASSERT_TRUE(unfollowed.outcome);
  EXPECT_EQ(unfollowed.outcome->head.status, 302);
}

TEST(HttpGetStream, OnlyHttpAndHttpsAndPlainHttpOnlyToThisComputerWhenAsked) {
  EXPECT_EQ(fetch("ftp://127.0.0.1/x", follow(10)).outcome.error().text, "Unsupported protocol: ftp://127.0.0.1/x");
  EXPECT_FALSE(fetch("file:///etc/passwd", follow(10)).outcome);
  GetOptions strict = follow(10);
  strict.http_only_to_loopback = true;
  // Names under .invalid never resolve, so this exact text shows that the rule was applied and not
  // that a lookup failed.
  auto remote = fetch("http://example.invalid/feed", strict);
  ASSERT_FALSE(remote.outcome);
  EXPECT_EQ(remote.outcome.error().text, "Plain http is only allowed to this computer: http://example.invalid/feed");
  Server server;
  EXPECT_TRUE(fetch(server.url("/ok"), strict).outcome);
  EXPECT_TRUE(is_loopback_url("http://localhost:8/x"));
  EXPECT_TRUE(is_loopback_url("https://[::1]/"));
  // The host only begins like a loopback address. It has to be judged as a whole, since a prefix
  // match would let this name through.
  EXPECT_FALSE(is_loopback_url("http://127.0.0.1.example.com/"));
}

TEST(HttpGetStream, BodiesPastTheCapFailAfterTheHeadCompressedOrNot) {
  Server server;
  GetOptions capped = follow(10);
  capped.max_body_bytes = 100'000;
  auto big = fetch(server.url("/big"), capped);
  ASSERT_FALSE(big.outcome);
  // The failure comes after the head has been delivered, unlike the redirect errors. What reached
  // the caller by then still stays within the cap.
  EXPECT_TRUE(big.outcome.error().while_reading);
  EXPECT_EQ(big.outcome.error().text, "Response body too large");
  EXPECT_LE(big.body.size(), 100'000u);

  // With decoding on, the cap has to hold for the decoded bytes, which can far outnumber those
  // sent.
  capped.decode_content = true;
  auto bomb = fetch(server.url("/bomb"), capped);
  ASSERT_FALSE(bomb.outcome);
  EXPECT_EQ(bomb.outcome.error().text, "Response body too large");
  EXPECT_LE(bomb.body.size(), 100'000u);
}

TEST(HttpGetStream, TheSilenceBoundEndsAStallButNotASlowSteadyBody) {
  Server server;
  GetOptions options;
  options.silence_timeout = 400ms;
  // The whole transfer takes longer than the bound, so it passes only if each arriving piece
  // starts the silence count again.
  auto slow = fetch(server.url("/drip"), options);  // about 1 s in all, never 400 ms silent
  ASSERT_TRUE(slow.outcome) << slow.outcome.error().text;
  EXPECT_EQ(slow.body, "bbbbbbbbbb");

  auto stalled = fetch(server.url("/stall"), options);
  ASSERT_FALSE(stalled.outcome);
  EXPECT_TRUE(stalled.outcome.error().while_reading);
  EXPECT_EQ(stalled.outcome.error().text, "Timeout was reached: no data received for 400 milliseconds");
}

TEST(HttpGetStream, AStopFlagEndsTheTransferWhileTheServerIsSilent) {
  Server server;
  std::atomic<bool> stop{false};
  GetOptions options;
  options.stop = &stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop = true;
  });
  const auto started = std::chrono::steady_clock::now();
  auto got = fetch(server.url("/stall"), options);
  // Joined before the first assertion: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole program.
  stopper.join();
  ASSERT_TRUE(got.outcome);
  // A requested stop is a normal outcome marked as stopped, not a failure.
  EXPECT_TRUE(got.outcome->stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

}  // namespace
}  // namespace lumra::mlx
