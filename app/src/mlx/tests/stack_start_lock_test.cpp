// Stack starts never overlap: the start-up task and the start after a model
// download share one lock, and whichever comes second finds the pair held.
#include <thread>

#include "mlx/app_runtime.h"
#include "mlx/model_download.h"
#include "mlx/startup_task.h"
#include "test_support/stack_fixture.h"

namespace lumra::mlx {
namespace {

using testing::StackTest;

// Adds each comparison as 0 or 1. The tests need the count and not just a match, since a second
// start would show up as a second line.
size_t lines_starting(const testing::LogCapture& log, const std::string& prefix) {
  size_t n = 0;
  for (const auto& text : log.texts()) n += text.starts_with(prefix);
  return n;
}

TEST_F(StackTest, AStartUpAttemptFindingAPairHeldStartsNothing) {
  std::atomic<bool> ready{false};
  bool stored = false;
  // The fourth function reports that a pair is already held, which is what turns the attempt away.
  // The second would record a new pair; `stored` shows that it was not called.
  RuntimeSlots slots{&ready, [&](const ServerChildren&) { return stored = true; }, {}, [] { return true; }, {}};
  startup_inference_task(config, slots);
  EXPECT_TRUE(log.contains("Inference stack already running; start-up attempt 1 not needed"));
  EXPECT_EQ(lines_starting(log, "Startup stage: "), 0u);
  EXPECT_FALSE(stored);
  // An attempt that is not needed leaves the ready flag as it found it.
  EXPECT_FALSE(ready.load());
  EXPECT_FALSE(listens(kFixedLlamaPort));
}

TEST_F(StackTest, TheStartUpTaskAndTheStartAfterADownloadRunOneStackBetweenThem) {
  // Both entry points below take the application state and not the fixture's config, so the short
  // times have to come in through the environment.
  env.set("LUMRA_TEST_TIMINGS", "health_poll=20,port_free_pause=50,readiness_request=2000,warmup_timeout=5000");
  state::AppStateOptions options;
  options.data_dir = data.path();
  // Opening the store fails on purpose; the application state is still created, and the stack
  // starts without it.
  options.open_store = []() -> Result<store::LocalStore> { return fail("no store"); };
  auto app = *state::create_app_state(options);

  // Either thread may win the lock, so the checks below hold for both orders.
  std::thread startup([&] { app_startup_inference_task({app, nullptr}); });
  std::thread after_download([&] { start_stack_after_download({app, nullptr}); });
  startup.join();
  after_download.join();

  // The winner logs one ready line and the loser one "already running" line.
  EXPECT_EQ(lines_starting(log, "llama-server ready on port 8090"), 1u);
  EXPECT_EQ(lines_starting(log, "Inference stack already running"), 1u);
  EXPECT_TRUE(app->server_ready.load());
  const auto children = app->inference.children();
  ASSERT_TRUE(children);
  // The listeners must be the very processes the application holds; a second start would have left
  // other pids on the ports.
  EXPECT_EQ(platform::listening_pids(kFixedLlamaPort), std::vector<pid_t>{children->model_server->pid});
  EXPECT_EQ(platform::listening_pids(kFixedRelayPort), std::vector<pid_t>{children->relay->pid});
}

}  // namespace
}  // namespace lumra::mlx
