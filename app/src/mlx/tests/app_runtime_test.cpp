/*
 * Checks the runtime's time limits, its status answers, the record of the two child processes and
 * the commands that expose them. The limits are read again at each runtime_timings call, so one
 * test can change the environment between two calls. The status combines the app's server_ready
 * flag with the stage, llama_ready and relay_down, which are reached through free functions and
 * not through the app. The last test goes through the dispatcher, first without and then with a
 * managed state.
 */
#include "mlx/app_runtime.h"

#include <gtest/gtest.h>

#include "dispatch/dispatcher.h"
#include "mlx/runtime_commands.h"
#include "mlx/stage.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::mlx {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(RuntimeTimings, ProductDefaultsUnlessTheTestVariableShortensThem) {
  ScopedEnv env;
  env.unset("LUMRA_TEST_TIMINGS");
  RuntimeTimings t = runtime_timings();
  EXPECT_EQ(t.health_deadline, std::chrono::seconds(120));
  EXPECT_EQ(t.startup_retry_pause, std::chrono::seconds(3));
  EXPECT_EQ(t.startup_attempts, 3);
  EXPECT_EQ(t.watchdog_period, std::chrono::seconds(10));
  EXPECT_EQ(t.watchdog_respawn_spacing, std::chrono::seconds(60));
  EXPECT_EQ(t.warmup_timeout, std::chrono::seconds(30));
  EXPECT_EQ(t.download_silence, std::chrono::hours(1));

  // A name that matches nothing and a value that is not a number stand between good pairs, so the
  // checks below also show that a bad item does not stop the later ones: attempts=2 is still read,
  // as a plain count, and download_silence=250 as milliseconds.
  env.set("LUMRA_TEST_TIMINGS",
          "health_deadline=500,retry_pause=100,bogus=1,watchdog_period=x,attempts=2,download_silence=250");
  t = runtime_timings();
  EXPECT_EQ(t.health_deadline, std::chrono::milliseconds(500));
  EXPECT_EQ(t.startup_retry_pause, std::chrono::milliseconds(100));
  EXPECT_EQ(t.watchdog_period, std::chrono::seconds(10));  // unreadable value keeps the default
  EXPECT_EQ(t.startup_attempts, 2);
  EXPECT_EQ(t.download_silence, std::chrono::milliseconds(250));
}

// Gives each test a new AppState over a store in its own temporary directory. SetUp does not reset
// the stage, llama_ready or relay_down, since they are not part of that state; a test that depends
// on one of them has to set it.
class AppRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    state::AppStateOptions options;
    options.data_dir = dir.path() / "lumra-ai";
    options.open_store = [this] { return store::open_at(dir.path() / "db" / "lumra.db"); };
    auto built = state::create_app_state(options);
    ASSERT_TRUE(built) << built.error();
    app = *built;
  }
  // Declared before app so that it is destroyed after it: the fixture lets go of the state before
  // the directory that holds its store goes away.
  TempDir dir;
  std::shared_ptr<state::AppState> app;
};

TEST_F(AppRuntime, StatusAnswersInKeyOrderWithTheCurrentStage) {
  set_stage(StartupStage::Loading);
  llama_ready().store(true);
  EXPECT_EQ(model_startup_status(*app).dump(), R"({"chat_ready":true,"server_ready":false,"stage":"loading"})");
  app->server_ready.store(true);
  set_stage(StartupStage::Failed);
  llama_ready().store(false);
  EXPECT_EQ(model_startup_status(*app).dump(), R"({"chat_ready":false,"server_ready":true,"stage":"failed"})");
  // At this point the stage is Failed and llama_ready is false, so the true answer can come from
  // server_ready alone.
  EXPECT_EQ(is_model_ready(*app), true);
  // A failed start says why, and whether another attempt follows.
  set_stage_failed({"llama-server exited before it was ready: error: invalid argument: --load-mode", true});
  EXPECT_EQ(model_startup_status(*app).dump(),
            R"({"chat_ready":false,"failure":"llama-server exited before it was ready: error: invalid argument: --load-mode",)"
            R"("server_ready":true,"stage":"failed","will_retry":true})");
  // Moving to another stage also drops the reason and the retry mark: "failure" and "will_retry"
  // are gone from the next answer, not left behind as empty values.
  set_stage(StartupStage::Starting);
  EXPECT_EQ(model_startup_status(*app).dump(), R"({"chat_ready":false,"server_ready":true,"stage":"starting"})");
}

TEST_F(AppRuntime, ChatIsNotReadyWhileTheRelayIsDownUntilTheNextStart) {
  set_stage(StartupStage::Ready);
  llama_ready().store(true);
  relay_down().store(true);
  EXPECT_EQ(model_startup_status(*app)["chat_ready"], false);
  relay_down().store(false);
  EXPECT_EQ(model_startup_status(*app)["chat_ready"], true);
  relay_down().store(true);
  // The stage change itself must clear relay_down, or an old relay failure would keep chat_ready
  // false after a new start.
  set_stage(StartupStage::Starting);  // a stack start brings its own relay
  EXPECT_FALSE(relay_down().load());
}

TEST_F(AppRuntime, SlotsStoreThePairAndSwapOnlyTheModelServer) {
  RuntimeSlots slots = runtime_slots(*app);
  auto make = [](pid_t pid) {
    auto s = std::make_shared<ChildState>();
    s->pid = pid;
    return ChildHandle{s};
  };
  ChildHandle llama = make(101), relay = make(102), fresh = make(103);

  slots.replace_model_server(fresh);  // nothing held: runs on untracked
  EXPECT_FALSE(app->inference.children());

  ASSERT_TRUE(slots.store_children({llama, relay}));
  ASSERT_TRUE(app->inference.children());
  EXPECT_EQ(app->inference.children()->model_server->pid, 101);
  EXPECT_EQ(app->inference.children()->relay->pid, 102);
  slots.replace_model_server(fresh);
  EXPECT_EQ(app->inference.children()->model_server->pid, 103);
  EXPECT_EQ(app->inference.children()->relay->pid, 102);
  // The record shares the exit mark the reader thread sets.
  fresh.state->exited->store(true);
  EXPECT_TRUE(app->inference.children()->model_server->exited->load());
  // Compared by address: a write through the slots has to land in the flag that the status reports
  // as server_ready, not in a copy.
  EXPECT_EQ(slots.server_ready, &app->server_ready);
}

TEST_F(AppRuntime, CommandsAnswerThroughTheDispatcher) {
  dispatch::CommandTable table;
  register_runtime_commands(table);
  state::Runtime runtime;
  dispatch::Dispatcher dispatcher(std::move(table), runtime);

  std::optional<dispatch::Answer> answer;
  dispatcher.invoke("is_model_ready", dispatch::Payload{}, [&](dispatch::Answer a) { answer = std::move(a); });
  ASSERT_TRUE(answer);
  // One star reaches the Answer, which tests false when it holds an error; the success checks
  // further down need two stars to reach the JSON value.
  EXPECT_FALSE(*answer);  // no state managed yet: the shell's text
  EXPECT_NE(answer->error().find("state not managed"), std::string::npos);

  // The same dispatcher finds the state from here on, so commands may be registered before the
  // state exists.
  dispatcher.manage(app);
  set_stage(StartupStage::Starting);
  dispatcher.invoke("model_startup_status", dispatch::Payload{}, [&](dispatch::Answer a) { answer = std::move(a); });
  ASSERT_TRUE(*answer) << answer->error();
  EXPECT_EQ((**answer)["stage"], "starting");
  dispatcher.invoke("is_model_ready", dispatch::Payload{}, [&](dispatch::Answer a) { answer = std::move(a); });
  ASSERT_TRUE(*answer);
  EXPECT_EQ(**answer, false);
}

}  // namespace
}  // namespace lumra::mlx
