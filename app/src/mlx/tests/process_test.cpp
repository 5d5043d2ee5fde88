/*
 * Checks with real shell children and a local HTTP server how child processes are started, logged
 * and killed, and how their health is awaited. Lines a child writes to its error output arrive in
 * the log in the background, so a LogCapture is set up before the child starts and the tests wait
 * for a line or an exit instead of expecting it at once. HealthServer gives a chosen number of
 * failures before it succeeds, which makes the attempts countable.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "mlx/child_process.h"
#include "mlx/health.h"
#include "test_support/free_port.h"
#include "test_support/log_capture.h"
#include "test_support/wait_until.h"

namespace lumra::mlx {
namespace {

using testing::LogCapture;
using testing::wait_until;

// A failed start is recorded and the result is then dereferenced anyway, so this suits only
// scripts whose shell can be started.
ChildHandle spawn_shell(const std::string& script, LogPump pump = LogPump::LlamaServer,
                        std::vector<std::pair<std::string, std::string>> env = {}) {
  auto child = spawn_child({"/bin/sh", {"-c", script}, std::move(env)}, pump);
  EXPECT_TRUE(child) << child.error();
  return *child;
}

TEST(ChildOutput, EachErrorLineBecomesAPrefixedLogLine) {
  LogCapture log;
  // Covers a CR before the newline, a byte that is not UTF-8, an empty line and an end without
  // newline. The text "to stdout" goes to the error output like the rest of this printf; only the
  // echo writes to standard output, and it is not logged.
  ChildHandle child = spawn_shell(R"(printf 'first\r\nsecond\nbad \377 line\n\nto stdout\n' >&2; )"
                                  R"(echo 'not logged'; printf 'last without newline' >&2)");
  ASSERT_TRUE(wait_until([&] { return child.exited(); }));
  // The exit can be noticed before the last output has been read, so the final line is awaited
  // separately.
  ASSERT_TRUE(log.wait_for("llama-server: last without newline"));
  std::vector<std::string> want{"llama-server: first", "llama-server: second", "llama-server: ",
                                "llama-server: to stdout", "llama-server: last without newline"};
  EXPECT_EQ(log.texts(), want);
  for (const auto& line : log.lines()) EXPECT_EQ(line.level, spdlog::level::info);
}

TEST(ChildOutput, RelayLinesAreDebugWithTheirOwnPrefix) {
  LogCapture log;
  ChildHandle child = spawn_shell("echo \"port $LUMRA_RLY_PORT\" >&2", LogPump::Relay, {{"LUMRA_RLY_PORT", "8765"}});
  ASSERT_TRUE(log.wait_for("sdar-server: port 8765"));
  EXPECT_EQ(log.lines().at(0).level, spdlog::level::debug);
}

TEST(ChildOutput, LongLinesAcrossReadsStayWhole) {
  LogCapture log;
  // The returned handle is dropped at once, and the output is still logged.
  spawn_shell("head -c 20000 /dev/zero | tr '\\0' 'a' >&2; echo >&2");
  ASSERT_TRUE(log.wait_for("llama-server: " + std::string(20000, 'a')));
}

TEST(ChildProcess, StartFailureGivesTheSystemText) {
  auto missing = spawn_child({"/nonexistent/llama-server", {}, {}}, LogPump::LlamaServer);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();
  auto bare = spawn_child({"lumra-no-such-program", {}, {}}, LogPump::LlamaServer);
  EXPECT_FALSE(bare);
}

TEST(ChildProcess, KillThroughTheHandleEndsTheChildAndItIsReaped) {
  // exec replaces the shell with sleep, so the signal reaches sleep itself and no grandchild is
  // left over.
  ChildHandle child = spawn_shell("exec sleep 30");
  EXPECT_FALSE(child.exited());
  child.kill();
  ASSERT_TRUE(wait_until([&] { return child.exited(); }));
  EXPECT_TRUE(child.state->exited->load());
  child.kill();  // after the exit was collected: no signal, no failure
}

TEST(ChildProcess, DroppingTheHandleLeavesTheChildRunning) {
  pid_t pid = 0;
  {
    ChildHandle child = spawn_shell("exec sleep 30");
    pid = child.pid();
  }
  // Signal 0 delivers nothing and only tests whether the process exists. The child is then killed
  // by number, as no handle is left.
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGKILL);
}

// A local server whose /health answers 503 a given number of times.
class HealthServer {
 public:
  explicit HealthServer(int failures) : failures_(failures) {
    server_.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
      // fetch_add returns the count before this call: with 25 failures, calls 0 to 24 get 503 and
      // the 26th gets 200.
      res.status = calls_.fetch_add(1) < failures_ ? 503 : 200;
    });
    // The port is bound before the thread starts, so base_url() is complete once the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HealthServer() {
    // listen_after_bind() returns only after the stop; joining first would hang.
    server_.stop();
    thread_.join();
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int calls() const { return calls_.load(); }

 private:
  httplib::Server server_;
  int failures_;
  // Counted on the server's threads and read by the test, hence atomic.
  std::atomic<int> calls_{0};
  int port_ = 0;
  std::thread thread_;
};

// Polls every 5 ms so that many attempts fit into a short test; the other timings keep their
// defaults.
RuntimeTimings quick_timings(std::chrono::milliseconds deadline) {
  RuntimeTimings t;
  t.health_deadline = deadline;
  t.health_poll = std::chrono::milliseconds(5);
  return t;
}

TEST(HealthWait, ErrorStatusesAreSilentUntilSuccess) {
  LogCapture log;
  HealthServer server(25);
  const HttpClient client{std::chrono::seconds(5), {}};
  EXPECT_TRUE(wait_for_health(client, server.base_url(), quick_timings(std::chrono::seconds(20))));
  // 25 failures and one success. The 503 answers themselves leave no line; attempt 20 is the one
  // that logs a reminder.
  EXPECT_EQ(server.calls(), 26);
  std::vector<std::string> want{"Still waiting for " + server.base_url() + " (attempt 20)...",
                                server.base_url() + "/health responded OK"};
  EXPECT_EQ(log.texts(), want);
}

TEST(HealthWait, RefusedConnectionsLogTwiceThenTimeOut) {
  LogCapture log;
  // A port that was free a moment ago: nothing listens there.
  const int port = testing::free_port();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  EXPECT_FALSE(wait_for_health(HttpClient{std::chrono::seconds(1), {}}, base,
                               quick_timings(std::chrono::milliseconds(300))));
  auto texts = log.texts();
  // At least two lines with the reason and the final timeout; how many reminders fall in between
  // depends on the speed of the machine.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_TRUE(texts[0].starts_with("Waiting for " + base + "/health (not ready yet: ")) << texts[0];
  EXPECT_TRUE(texts[1].starts_with("Waiting for " + base + "/health (not ready yet: "));
  EXPECT_TRUE(texts.back().starts_with("Timeout waiting for " + base + " after ")) << texts.back();
  EXPECT_EQ(log.lines().back().level, spdlog::level::warn);
  for (size_t i = 2; i + 1 < texts.size(); ++i) EXPECT_TRUE(texts[i].starts_with("Still waiting")) << texts[i];
}

}  // namespace
}  // namespace lumra::mlx
