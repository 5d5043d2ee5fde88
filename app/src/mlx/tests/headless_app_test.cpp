// End to end: the real `lumra-ai --headless` with the stand-in model server
// (as `llama-server`) and the real `blockrelay`, on the fixed ports inside
// this test's private network.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <thread>

#include "test_support/app_process.h"
#include "platform/ports.h"
#include "test_support/private_network.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_until.h"

namespace lumra::mlx {
namespace {

using nlohmann::json;
using testing::TempDir;
using testing::wait_until;

class HeadlessApp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves out the test body, but TearDown still runs.
    if (!testing::g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
  }
  void TearDown() override {
    // The application goes first, because its watchdog would otherwise bring back the servers
    // whose ports are cleared below.
    app.reset();
    // Outside a private network the ports belong to the whole machine, and clearing them could
    // kill a process that has nothing to do with the test.
    if (!testing::g_private_network) return;
    platform::kill_port(8090);
    platform::kill_port(8765);
  }

  void start(const json& script, const std::string& timings) {
    lumra::testing::AppProcessOptions options;
    // The two empty port values do not parse as numbers, so the defaults 8090 and 8765 hold even
    // if the surrounding environment sets others. The script file is written while this list is
    // built, before the process is created.
    options.env = {{"LUMRA_LLAMA-SERVER", LUMRA_TEST_STANDIN},
                   {"LUMRA_BLOCKRELAY", LUMRA_TEST_BLOCKRELAY},
                   {"LUMRA_APP_DIR", dir.path().string()},
                   {"LUMRA_MODEL_PATH", model().string()},
                   {"LUMRA_STANDIN_SCRIPT", dir.write("script.json", script.dump()).string()},
                   {"LUMRA_TEST_TIMINGS", timings},
                   {"LUMRA_PORT", ""},
                   {"LUMRA_LLAMA_PORT", ""}};
    app = std::make_unique<lumra::testing::AppProcess>(options);
  }

  // Only names the path. The tests create the file under the same relative name, some before
  // start() and one while the application is already running.
  std::filesystem::path model() const { return dir.path() / "model" / "lumra-Q4_K_M.gguf"; }

  json ipc(const std::string& command, const std::string& body = "{}") { return app->ipc(command, body); }
  // at() throws when the reply has no value, so a refused command ends the test and is not
  // mistaken for a status.
  json status() { return ipc("model_startup_status").at("value"); }

  // Searches everything logged since the start, so a line printed before this call counts as well.
  bool output_has(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return wait_until([&] { return log_text().find(text) != std::string::npos; }, limit);
  }
  std::string log_text() {
    // Output is added to what was read earlier, so a line picked up by one search can still be
    // found by the next.
    seen += app->output();
    return seen;
  }

  // Members are destroyed in reverse order, so the application is gone before its directory is
  // removed.
  TempDir dir;
  std::unique_ptr<lumra::testing::AppProcess> app;
  std::string seen;
};

TEST_F(HeadlessApp, StagesGoStartingLoadingReadyAndTheModelIsReadyAfterWarmup) {
  // No model at first: the first attempt fails and the stage waits at
  // "failed" for the retry; then the model arrives and the stand-in takes
  // a while to load.
  start({{"health", {{"fail_ms", 1500}}}}, "retry_pause=1500,health_poll=50,port_free_pause=50");
  std::vector<std::string> stages;
  std::optional<json> first_failure;
  bool model_placed = false;
  // The condition also does the sampling: on each poll it notes a change of stage, keeps the first
  // failed status, and places the model once the log reports the failed first attempt. The retry
  // pause of 1500 ms leaves time for all of that before the second attempt.
  ASSERT_TRUE(wait_until(
      [&] {
        json s = status();
        std::string stage = s.at("stage");
        // Only changes are recorded: starting, starting, failed becomes starting, failed.
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        if (stage == "failed" && !first_failure) first_failure = s;
        if (!model_placed && log_text().find("Inference stack attempt 1 failed") != std::string::npos) {
          dir.write("model/lumra-Q4_K_M.gguf", "GGUF");
          model_placed = true;
        }
        return s.at("server_ready") == true;
      },
      std::chrono::seconds(25)));
  // Gives the index of the first time a stage was seen, or the size of the list if it never was,
  // which is why "failed" is checked against the size first.
  auto at = [&](const std::string& stage) { return std::find(stages.begin(), stages.end(), stage) - stages.begin(); };
  ASSERT_LT(at("failed"), static_cast<long>(stages.size())) << json(stages).dump();
  EXPECT_LT(at("failed"), at("loading")) << json(stages).dump();
  EXPECT_LT(at("loading"), at("ready")) << json(stages).dump();
  // The failure was there to be seen, with its reason and the retry to come.
  ASSERT_TRUE(first_failure);
  EXPECT_TRUE((*first_failure)["failure"].get<std::string>().starts_with("No model found")) << first_failure->dump();
  EXPECT_EQ((*first_failure)["will_retry"], true);
  // The whole object is compared, so no failure or will_retry entry may remain once the stage is
  // ready.
  EXPECT_EQ(status(), json::parse(R"({"chat_ready":true,"server_ready":true,"stage":"ready"})"));
  EXPECT_EQ(ipc("is_model_ready"), json::parse(R"({"ok":true,"value":true})"));
  const std::string log = log_text();
  EXPECT_LT(log.find("Inference stack ready — SDAR server active on port 8765"), log.find("Model warmup complete in "));
}

TEST_F(HeadlessApp, NeverHealthyModelServerFailsAfterThreeAttemptsAndTheLibraryStillAnswers) {
  dir.write("model/lumra-Q4_K_M.gguf", "GGUF");
  // Ten minutes of failing health checks far outlast three attempts of 400 ms each, so no attempt
  // can succeed.
  start({{"health", {{"fail_ms", 600000}}}}, "health_deadline=400,health_poll=50,retry_pause=200,port_free_pause=20");
  ASSERT_TRUE(output_has("Inference stack failed after 3 attempts — other app features remain usable"));
  const std::string log = log_text();
  for (int attempt = 1; attempt <= 3; ++attempt)
    EXPECT_NE(log.find("Inference stack attempt " + std::to_string(attempt) + " failed: llama-server did not become ready"),
              std::string::npos);
  // will_retry is false here, which tells this final failure from the passing one in the test
  // above, where the stage is also "failed" but another attempt follows.
  EXPECT_EQ(status(), json::parse(R"({"chat_ready":false,"failure":"llama-server did not become ready",)"
                                  R"("server_ready":false,"stage":"failed","will_retry":false})"));
  EXPECT_EQ(ipc("is_model_ready")["value"], false);
  // Commands keep answering without the model: the library from the store.
  EXPECT_EQ(ipc("get_notes"), json::parse(R"({"ok":true,"value":[]})"));
  // Giving up must not leave a model server holding the port. This is polled because a process may
  // take a moment to go.
  EXPECT_TRUE(wait_until([] { return platform::listening_pids(8090).empty(); }));
}

TEST_F(HeadlessApp, KilledModelServerIsRespawnedTheRelaySurvivesAndExitFreesBothPorts) {
  dir.write("model/lumra-Q4_K_M.gguf", "GGUF");
  start({{"default", {{"text", "hello again"}}}},
        "health_poll=50,port_free_pause=50,watchdog_period=200,watchdog_request=1000");
  ASSERT_TRUE(wait_until([&] { return status().at("server_ready") == true; }, std::chrono::seconds(20)));
  // The process ids are kept from before the kill, so that a replaced process can be told from one
  // that survived. The size checks below guard the [0] accesses.
  auto llama = platform::listening_pids(8090);
  auto relay = platform::listening_pids(8765);
  ASSERT_EQ(llama.size(), 1u);
  ASSERT_EQ(relay.size(), 1u);

  ::kill(llama[0], SIGKILL);
  // The port may be empty between the kill and the respawn, so the ids are read again only after
  // this line is in the log.
  ASSERT_TRUE(output_has("llama-server respawned by watchdog on port 8090"));
  EXPECT_NE(log_text().find("llama-server unhealthy — watchdog respawning"), std::string::npos);
  auto respawned = platform::listening_pids(8090);
  ASSERT_EQ(respawned.size(), 1u);
  EXPECT_NE(respawned[0], llama[0]);
  EXPECT_EQ(platform::listening_pids(8765), relay);  // the same relay process
  EXPECT_EQ(status().at("stage"), "ready");

  // The relay reaches the new model server.
  httplib::Client relay_client("127.0.0.1", 8765);
  auto answer = relay_client.Post("/v1/chat/completions", R"({"messages":[{"role":"user","content":"hi"}]})",
                                  "application/json");
  // The result is empty when no HTTP response came at all, so it is checked before it is
  // dereferenced.
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200) << answer->body;

  EXPECT_EQ(app->stop(SIGTERM), 0);
  EXPECT_TRUE(wait_until([] { return platform::listening_pids(8090).empty() && platform::listening_pids(8765).empty(); }));
}

TEST_F(HeadlessApp, KilledRelayIsBroughtBackAndChatIsNotReadyMeanwhile) {
  dir.write("model/lumra-Q4_K_M.gguf", "GGUF");
  // The port clean-up before the restart takes a while, so the status
  // between the relay's death and its return can be seen.
  start({{"default", {{"text", "through the relay"}}}},
        "health_poll=50,port_free_pause=1500,watchdog_period=200,watchdog_request=1000");
  ASSERT_TRUE(wait_until([&] { return status().at("server_ready") == true; }, std::chrono::seconds(20)));
  EXPECT_EQ(status().at("chat_ready"), true);
  auto relay = platform::listening_pids(8765);
  ASSERT_EQ(relay.size(), 1u);

  ::kill(relay[0], SIGKILL);
  // The gap lasts about as long as the 1500 ms port pause, and polling has to catch it before the
  // relay returns.
  EXPECT_TRUE(wait_until([&] { return status().at("chat_ready") == false; }, std::chrono::seconds(10)))
      << "the stage kept saying chat is ready with the relay gone";
  // The stage does not change when only the relay is gone, so chat_ready is the value that tells
  // whether chat can be used.
  EXPECT_EQ(status().at("stage"), "ready");
  ASSERT_TRUE(output_has("SDAR server restarted by watchdog on port 8765"));
  EXPECT_NE(log_text().find("SDAR server unhealthy — watchdog restarting it"), std::string::npos);
  // Polled, because the log line and the status need not change at the same moment.
  EXPECT_TRUE(wait_until([&] { return status().at("chat_ready") == true; }));
  auto restarted = platform::listening_pids(8765);
  ASSERT_EQ(restarted.size(), 1u);
  EXPECT_NE(restarted[0], relay[0]);

  httplib::Client relay_client("127.0.0.1", 8765);
  auto answer = relay_client.Post("/v1/chat/completions", R"({"messages":[{"role":"user","content":"hi"}]})",
                                  "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200) << answer->body;
  EXPECT_EQ(app->stop(SIGTERM), 0);
  EXPECT_TRUE(wait_until([] { return platform::listening_pids(8765).empty(); }));
}

// A crash or an out-of-memory kill gives the application no chance to stop
// its children: the kernel ends them.
TEST_F(HeadlessApp, KilledApplicationTakesTheModelServerAndTheRelayWithIt) {
  // The orphans come back to this process, so their end can be seen.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  dir.write("model/lumra-Q4_K_M.gguf", "GGUF");
  start({{"default", {{"text", "hello"}}}}, "health_poll=50,port_free_pause=50");
  ASSERT_TRUE(wait_until([&] { return status().at("server_ready") == true; }, std::chrono::seconds(20)));
  auto llama = platform::listening_pids(8090);
  auto relay = platform::listening_pids(8765);
  ASSERT_EQ(llama.size(), 1u);
  ASSERT_EQ(relay.size(), 1u);

  app->stop(SIGKILL);
  // Ids noted while the application was alive; each is dropped once its end has been collected.
  std::vector<pid_t> alive = {llama[0], relay[0]};
  wait_until(
      [&] {
        // With WNOHANG, waitpid returns the id once the process has ended, 0 while it runs, and -1
        // while it is not yet a child of this process. Only the first removes an entry, so an
        // orphan not yet handed over is simply tried again.
        std::erase_if(alive, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; });
        return alive.empty();
      },
      std::chrono::seconds(2));
  EXPECT_TRUE(alive.empty()) << alive.size() << " of the children outlived the application";
  // Reached with entries only after a failure: leftovers are killed and collected so that they do
  // not hold the ports for the next test.
  for (pid_t pid : alive) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace
}  // namespace lumra::mlx
