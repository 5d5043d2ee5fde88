#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "mlx/chat_client.h"
#include "mlx/env.h"
#include "mlx/model_server.h"
#include "mlx/stage.h"
#include "mlx/startup_task.h"
#include "mlx/watchdog.h"
#include "test_support/stack_fixture.h"
#include "test_support/wait_until.h"

namespace lumra::mlx {
namespace {

using nlohmann::json;
using testing::StackTest;
using testing::wait_until;

// The application's side of the slots, kept by the test.
struct Slots {
  std::atomic<bool> server_ready{false};
  // Guards the pair and both lists, which the watchdog's thread changes while a test reads them;
  // server_ready is atomic and needs no lock.
  std::mutex mutex;
  std::optional<ServerChildren> children;
  // These lists are filled by the replacement callbacks alone, so an empty one proves that no
  // restart of that server was handed over.
  std::vector<ChildHandle> replacements;
  std::vector<ChildHandle> relay_replacements;

  // The callbacks capture `this`, so the view must not be used after these slots are gone. Each
  // takes the mutex itself: calling one while holding it would deadlock. The fourth function stays
  // empty, so these slots do not report a pair already held.
  RuntimeSlots view() {
    return RuntimeSlots{&server_ready,
                        [this](const ServerChildren& pair) {
                          std::lock_guard<std::mutex> guard(mutex);
                          children = pair;
                          return true;
                        },
                        [this](const ChildHandle& fresh) {
                          std::lock_guard<std::mutex> guard(mutex);
                          replacements.push_back(fresh);
                          // A replacement is recorded in any case, but the pair is updated only if
                          // one was stored before.
                          if (children) children->first = fresh;
                        },
                        {},
                        [this](const ChildHandle& fresh) {
                          std::lock_guard<std::mutex> guard(mutex);
                          relay_replacements.push_back(fresh);
                          if (children) children->second = fresh;
                        }};
  }
};

class StartupTest : public StackTest {
 protected:
  std::vector<json> chat_requests() const {
    std::vector<json> out;
    for (const auto& e : standin_events())
      if (e.value("event", "") == "request" && e.value("path", "") == "/v1/chat/completions") out.push_back(e);
    return out;
  }
  Slots slots;
};

TEST_F(StartupTest, SuccessStoresThePairWarmsUpThenMarksReady) {
  startup_inference_task(config, slots.view());
  ASSERT_TRUE(slots.server_ready.load());
  ASSERT_TRUE(slots.children);
  EXPECT_EQ(startup_status(), StartupStage::Ready);
  int ready = log.find("Inference stack ready — SDAR server active on port 8765");
  int warm = log.find("Model warmup complete in ");
  ASSERT_GE(ready, 0);
  // The warm-up must be finished after the ready line, and it must have sent exactly one chat
  // request with the warm-up body.
  EXPECT_GT(warm, ready);
  auto requests = chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["body"], warmup_body());
}

// Warming up is no condition for readiness: a 500 reply still ends in the "complete" line and a
// set flag.
TEST_F(StartupTest, WarmupAnsweredWithAnErrorStillMarksReady) {
  script({{"replies", json::array({{{"status", 500}, {"message", "warm-up broke"}}})}});
  startup_inference_task(config, slots.view());
  EXPECT_TRUE(slots.server_ready.load());
  EXPECT_GE(log.find("Model warmup complete in "), 0);
}

// The model stays missing, so every attempt fails in the same way and quickly. The last failure
// must not promise a retry, as no fourth attempt follows.
TEST_F(StartupTest, ThreeFailuresLeaveTheFlagFalseAndTheStageFailed) {
  std::filesystem::remove(data.path() / "models/lumra-Q4_K_M.gguf");
  startup_inference_task(config, slots.view());
  EXPECT_FALSE(slots.server_ready.load());
  EXPECT_FALSE(slots.children);
  EXPECT_EQ(startup_status(), StartupStage::Failed);
  auto texts = log.texts();
  int warnings = 0, resets = 0;
  for (const auto& t : texts) {
    warnings += t.starts_with("Inference stack attempt ");
    resets += t == "Startup stage: Starting";
  }
  EXPECT_EQ(warnings, 3);
  EXPECT_GE(log.find("Inference stack attempt 3 failed: No model found"), 0);
  EXPECT_EQ(resets, 3);  // each attempt starts with Starting; the pauses keep Failed
  EXPECT_EQ(texts.back(), "Inference stack failed after 3 attempts — other app features remain usable");
  ASSERT_TRUE(startup_failure());
  EXPECT_TRUE(startup_failure()->reason.starts_with("No model found")) << startup_failure()->reason;
  EXPECT_FALSE(startup_failure()->will_retry);
}

TEST_F(StartupTest, FailureThenSuccessOnTheNextAttempt) {
  std::filesystem::remove(data.path() / "models/lumra-Q4_K_M.gguf");
  // The pause has to be long enough for the other thread to see the failure and write the model
  // before attempt 2; with a very short one that attempt could fail as well.
  config.timings.startup_retry_pause = std::chrono::milliseconds(500);
  std::thread model_arrives([&] {
    log.wait_for("Startup stage: Failed");
    data.write("models/lumra-Q4_K_M.gguf", "GGUF");
  });
  startup_inference_task(config, slots.view());
  model_arrives.join();
  EXPECT_TRUE(slots.server_ready.load());
  EXPECT_GE(log.find("Inference stack attempt 1 failed"), 0);
  EXPECT_EQ(log.find("Inference stack attempt 2 failed"), -1);
}

TEST_F(StartupTest, WatchdogIsIdleUntilReadyThenRespawnsAKilledModelServer) {
  std::atomic<bool> stop{false};
  // Started before the stack, as the setup step does: it must send nothing
  // while start-up runs.
  std::thread watchdog([&] { llama_watchdog(config, slots.view(), &stop); });
  startup_inference_task(config, slots.view());
  ASSERT_TRUE(slots.server_ready.load());
  // Copied before the kill, because the watchdog's callback overwrites the stored handle and the
  // old pid is needed for comparison.
  ChildHandle first = slots.children->first;
  ChildHandle relay = slots.children->second;

  first.kill();
  ASSERT_TRUE(log.wait_for("llama-server respawned by watchdog on port 8090", std::chrono::seconds(20)));
  int warn = log.find("llama-server unhealthy — watchdog respawning");
  ASSERT_GE(warn, 0);
  // Searched from the warning onwards, since start-up already logged a spawn line of its own.
  EXPECT_GT(log.find("Spawning llama-server: ", warn), warn);
  {
    // The watchdog is still running, so the slots are read under the lock; the braces release it
    // before the slower chat request below.
    std::lock_guard<std::mutex> guard(slots.mutex);
    ASSERT_EQ(slots.replacements.size(), 1u);
    EXPECT_NE(slots.replacements[0].pid(), first.pid());
    EXPECT_EQ(slots.children->first.pid(), slots.replacements[0].pid());
  }
  EXPECT_EQ(startup_status(), StartupStage::Ready);
  EXPECT_TRUE(llama_ready().load());

  // The relay survived the port clean-up and reaches the new model server.
  EXPECT_FALSE(relay.exited());
  const HttpClient client{std::chrono::seconds(10), {}};
  auto text = chat_completion(client, server_url(), {{{"role", "user"}, {"content", "again"}}}, 0.2f, 16);
  EXPECT_TRUE(text) << text.error();

  // The flag comes before the join: the watchdog loops until it is set, and the join would
  // otherwise not return.
  stop = true;
  watchdog.join();
  // The watchdog itself sends health checks only: the new model server saw
  // just the relayed request as a chat request.
  int chats_on_new_server = 0;
  for (const auto& e : standin_events()) chats_on_new_server += e.value("path", "") == "/v1/chat/completions";
  // The one counted is the "again" request above. The warm-up was a chat request too, but it went
  // to the first server.
  EXPECT_EQ(chats_on_new_server, 1);
}

// A socket of this process on the relay's port: the port clean-up spares
// the application's own process, so a relay started meanwhile cannot bind.
int hold_relay_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  // Lets the bind succeed while closed connections of the old relay still linger on the port.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(kFixedRelayPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The bind fails while the relay still listens. The socket is then closed and -1 returned, so
  // the function can be called in a loop without leaking descriptors. On success the caller owns
  // the socket and closes it.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(StartupTest, WatchdogBringsBackAStoppedRelayAndChatIsNotReadyMeanwhile) {
  // Changed before the watchdog's thread starts, since that thread reads the same config object
  // through a reference.
  config.timings.health_deadline = std::chrono::milliseconds(500);
  config.timings.readiness_request = std::chrono::milliseconds(500);
  startup_inference_task(config, slots.view());
  ASSERT_TRUE(slots.server_ready.load());
  std::atomic<bool> stop{false};
  std::thread watchdog([&] { llama_watchdog(config, slots.view(), &stop); });
  ChildHandle relay = slots.children->second;
  EXPECT_FALSE(relay_down().load());

  // The relay dies and its port is held by something that never answers,
  // so the first restart fails: the new relay cannot listen and exits.
  relay.kill();
  int holder = -1;
  // Retried until the killed relay has released the port. The holder has to get it before the
  // watchdog's restart does, or the first restart would succeed.
  ASSERT_TRUE(wait_until([&] { return (holder = hold_relay_port()) >= 0; }, std::chrono::seconds(5)));
  ASSERT_TRUE(log.wait_for_prefix("Watchdog SDAR server restart failed: restarted blockrelay exited before it was ready: ",
                                  std::chrono::seconds(20)));
  // The reason ends in the relay's own words, which begin with "blockrelay: ", and not merely in
  // an exit status.
  EXPECT_GE(log.find("Watchdog SDAR server restart failed: restarted blockrelay exited before it was ready: blockrelay: "),
            0);
  EXPECT_GE(log.find("SDAR server unhealthy — watchdog restarting it"), 0);
  // Two separate flags: the relay being down blocks chat while the model server still counts as
  // ready.
  EXPECT_TRUE(relay_down().load());
  EXPECT_TRUE(llama_ready().load());  // the model server itself is fine

  // Freed, the port gets a relay again at the next restart.
  close(holder);
  ASSERT_TRUE(log.wait_for("SDAR server restarted by watchdog on port 8765", std::chrono::seconds(20)));
  EXPECT_FALSE(relay_down().load());
  {
    std::lock_guard<std::mutex> guard(slots.mutex);
    // One entry, though at least two restarts were tried: the failed one was not handed over.
    ASSERT_EQ(slots.relay_replacements.size(), 1u);
    EXPECT_NE(slots.relay_replacements[0].pid(), relay.pid());
    EXPECT_EQ(slots.children->second.pid(), slots.relay_replacements[0].pid());
  }
  EXPECT_EQ(startup_status(), StartupStage::Ready);
  EXPECT_TRUE(slots.replacements.empty()) << "the model server was restarted too";
  const HttpClient client{std::chrono::seconds(10), {}};
  auto text = chat_completion(client, server_url(), {{{"role", "user"}, {"content", "back"}}}, 0.2f, 16);
  EXPECT_TRUE(text) << text.error();
  stop = true;
  watchdog.join();
}

// server_ready stays false after the failed start-up, and the watchdog must stay idle even when a
// server turns up on its port.
TEST_F(StartupTest, WatchdogSendsNothingAfterFailedStartup) {
  std::filesystem::remove(data.path() / "models/lumra-Q4_K_M.gguf");
  startup_inference_task(config, slots.view());
  ASSERT_EQ(startup_status(), StartupStage::Failed);
  // A healthy-looking server on the model port that would be noticed.
  data.write("models/lumra-Q4_K_M.gguf", "GGUF");
  auto server = spawn_llama_server((data.path() / "models/lumra-Q4_K_M.gguf").string());
  ASSERT_TRUE(server);
  // Waited for so that the server is up before the record is counted; the later comparison is
  // about the watchdog's own traffic.
  ASSERT_TRUE(wait_until([&] { return !standin_events().empty() || listens(kFixedLlamaPort); }));
  const size_t before = standin_events().size();
  std::atomic<bool> stop{false};
  std::thread watchdog([&] { llama_watchdog(config, slots.view(), &stop); });
  std::this_thread::sleep_for(config.timings.watchdog_period * 5);  // five periods of doing nothing
  stop = true;
  watchdog.join();
  EXPECT_EQ(standin_events().size(), before);
  server->kill();
}

TEST_F(StartupTest, RespawnThatNeverGetsHealthyReportsItsError) {
  startup_inference_task(config, slots.view());
  ASSERT_TRUE(slots.server_ready.load());
  // Set only after start-up has succeeded, so that the failing health answers hit the respawned
  // server and not the first start. The shortened deadline, again set before the thread starts,
  // makes the respawn give up after 300 ms.
  script({{"health", {{"fail_ms", 600000}}}});
  config.timings.health_deadline = std::chrono::milliseconds(300);
  std::atomic<bool> stop{false};
  std::thread watchdog([&] { llama_watchdog(config, slots.view(), &stop); });
  slots.children->first.kill();
  EXPECT_TRUE(log.wait_for("Watchdog respawn failed: respawned llama-server did not become ready",
                           std::chrono::seconds(20)));
  stop = true;
  watchdog.join();
  // A respawned server is handed to the application only once it is healthy, so nothing was
  // recorded.
  EXPECT_TRUE(slots.replacements.empty());
}

}  // namespace
}  // namespace lumra::mlx
