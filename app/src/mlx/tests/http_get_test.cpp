// The streamed GET against a small loopback server of its own.
#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>
#include <zlib.h>

#include "mlx/http.h"

namespace lumra::mlx {
namespace {

using namespace std::chrono_literals;

struct Server {
  httplib::Server http;
  int port = 0;
  std::thread thread;

  Server() {
    http.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    http.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    http.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int left = std::stoi(req.matches[1]);
      if (left == 0) return res.set_content("arrived", "text/plain");
      res.set_redirect("/hops/" + std::to_string(left - 1));
    });
    http.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    http.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
    http.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
    http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(300'000, 'x'), "text/plain");
    });
    http.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
      // 64 MiB of zeros, gzip-compressed to a few tens of kilobytes.
      std::string plain(64 << 20, '\0');
      z_stream z{};
      deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
      std::string packed(deflateBound(&z, plain.size()), '\0');
      z.next_in = reinterpret_cast<Bytef*>(plain.data());
      z.avail_in = static_cast<uInt>(plain.size());
      z.next_out = reinterpret_cast<Bytef*>(packed.data());
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, Z_FINISH);
      packed.resize(z.total_out);
      deflateEnd(&z);
      res.set_header("Content-Encoding", "gzip");
      res.set_content(packed, "text/plain");
    });
    // One byte every 100 ms, ten in all.
    http.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [sent = 0](size_t, httplib::DataSink& sink) mutable {
        if (sent == 10) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(100ms);
        ++sent;
        return sink.write("b", 1);
      });
    });
    // The head, then nothing for 1.5 s.
    http.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [first = true](size_t, httplib::DataSink& sink) mutable {
        if (first) {
          first = false;
          return sink.write("a", 1);
        }
        std::this_thread::sleep_for(1500ms);
        sink.done();
        return true;
      });
    });
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~Server() {
    http.stop();
    thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

struct Fetched {
  std::expected<GetOutcome, StreamFailure> outcome;
  std::string body;
  int heads = 0;
};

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

  auto empty = fetch(server.url("/empty"), follow(10));
  ASSERT_TRUE(empty.outcome);
  EXPECT_EQ(empty.heads, 1);
  EXPECT_EQ(empty.outcome->head.status, 204);
}

TEST(HttpGetStream, RedirectsAreFollowedUpToTheLimitAndCheckedEachHop) {
  Server server;
  auto ten = fetch(server.url("/hops/10"), follow(10));
  ASSERT_TRUE(ten.outcome) << ten.outcome.error().text;
  EXPECT_EQ(ten.body, "arrived");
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
    EXPECT_EQ(refused.heads, 0);
  }

  // Without following, the redirect itself is the answer.
  auto unfollowed = fetch(server.url("/hops/1"), follow(0));
  ASSERT_TRUE(unfollowed.outcome);
  EXPECT_EQ(unfollowed.outcome->head.status, 302);
}

TEST(HttpGetStream, OnlyHttpAndHttpsAndPlainHttpOnlyToThisComputerWhenAsked) {
  EXPECT_EQ(fetch("ftp://127.0.0.1/x", follow(10)).outcome.error().text, "Unsupported protocol: ftp://127.0.0.1/x");
  EXPECT_FALSE(fetch("file:///etc/passwd", follow(10)).outcome);
  GetOptions strict = follow(10);
  strict.http_only_to_loopback = true;
  auto remote = fetch("http://example.invalid/feed", strict);
  ASSERT_FALSE(remote.outcome);
  EXPECT_EQ(remote.outcome.error().text, "Plain http is only allowed to this computer: http://example.invalid/feed");
  Server server;
  EXPECT_TRUE(fetch(server.url("/ok"), strict).outcome);
  EXPECT_TRUE(is_loopback_url("http://localhost:8/x"));
  EXPECT_TRUE(is_loopback_url("https://[::1]/"));
  EXPECT_FALSE(is_loopback_url("http://127.0.0.1.example.com/"));
}

TEST(HttpGetStream, BodiesPastTheCapFailAfterTheHeadCompressedOrNot) {
  Server server;
  GetOptions capped = follow(10);
  capped.max_body_bytes = 100'000;
  auto big = fetch(server.url("/big"), capped);
  ASSERT_FALSE(big.outcome);
  EXPECT_TRUE(big.outcome.error().while_reading);
  EXPECT_EQ(big.outcome.error().text, "Response body too large");
  EXPECT_LE(big.body.size(), 100'000u);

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
  auto slow = fetch(server.url("/trickle"), options);  // about 1 s in all, never 400 ms silent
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
  stopper.join();
  ASSERT_TRUE(got.outcome);
  EXPECT_TRUE(got.outcome->stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

}  // namespace
}  // namespace lumra::mlx
