/*
 * Exercises application setup against temporary folders: a full run with substituted background
 * work, a run whose state cannot be built, and the import of an old spreadsheet file. The hooks
 * replace the start-up task, watchdog and update check, so the first test can hold one of them
 * open with promises and observe what setup does meanwhile. The captured log gives the order of
 * steps, while the recorded events show which hooks ran.
 */
#include "main/setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "spreadsheets/spreadsheets.h"

#include "test_support/log_capture.h"
#include "main/command_families.h"
#include "test_support/temp_dir.h"

namespace lumra::main {
namespace {

TEST(Setup, RunsItsStepsInOrderAndDoesNotWaitForTheWork) {
  lumra::testing::TempDir temp;
  const std::filesystem::path dir = temp.path();
  lumra::testing::LogCapture log("info");
  state::Runtime runtime;
  dispatch::Dispatcher dispatcher(build_command_table(), runtime);

  std::mutex m;
  std::vector<std::string> events;
  auto note = [&](std::string e) {
    std::lock_guard g(m);
    events.push_back(std::move(e));
  };
  std::promise<void> release_startup, watchdog_started, update_started;
  // Shared, so the task can wait on it from its own thread; until the promise is set, the start-up
  // task cannot finish.
  auto release = release_startup.get_future().share();

  SetupHooks hooks;
  hooks.state_options.data_dir = dir / "lumra-ai";
  hooks.state_options.open_store = [&] { return store::open_at(dir / "db" / "lumra.db"); };
  hooks.startup_inference_task = [&](state::AppHandle app) {
    // The state is under management before the task can run.
    note(app.state && dispatcher.handle().state == app.state ? "startup sees state" : "startup without state");
    release.wait();
  };
  hooks.watchdog = [&](state::AppHandle) {
    note("watchdog");
    watchdog_started.set_value();
  };
  hooks.startup_update_check = [&](state::AppHandle) {
    note("update check");
    update_started.set_value();
  };

  auto app = app_setup(dispatcher, hooks);
  ASSERT_TRUE(app) << app.error();
  // Setup returned while the start-up task is still running.
  const auto startup = app->state->inference.startup();
  ASSERT_TRUE(startup.has_value());
  // A zero timeout only polls: the task is still held by `release`, so a ready future here would
  // mean it never waited.
  EXPECT_NE(startup->wait_for(std::chrono::seconds(0)), std::future_status::ready);
  // Each hook notes its event before it signals, so once these waits and the one on `startup`
  // return, `events` can be read without the mutex.
  watchdog_started.get_future().wait();
  update_started.get_future().wait();
  release_startup.set_value();
  startup->wait();

  std::string text = log.text();
  size_t store_line = text.find("Local store initialized");
  size_t started_line = text.find("info lumra::lib: LUMRA AI started");
  ASSERT_NE(store_line, std::string::npos) << text;
  ASSERT_NE(started_line, std::string::npos) << text;
  EXPECT_LT(store_line, started_line);
  EXPECT_NE(std::find(events.begin(), events.end(), "startup sees state"), events.end());
  EXPECT_EQ(std::count(events.begin(), events.end(), "watchdog"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "update check"), 1);
}

TEST(Setup, AStateThatCannotBeBuiltIsTheError) {
  state::Runtime runtime;
  dispatch::Dispatcher dispatcher(build_command_table(), runtime);
  SetupHooks hooks;
  // The proc filesystem refuses new directories even to root, so the failure does not depend on
  // who runs the test.
  hooks.state_options.data_dir = "/proc/lumra-cannot-exist";
  bool task_ran = false;
  hooks.startup_inference_task = [&](state::AppHandle) { task_ran = true; };
  auto app = app_setup(dispatcher, hooks);
  ASSERT_FALSE(app);
  // A failed setup must leave the dispatcher without state and the start-up task unstarted.
  EXPECT_FALSE(dispatcher.handle().state);
  EXPECT_FALSE(task_ran);
}

TEST(Setup, LegacySpreadsheetsGoIntoTheStoreOnce) {
  lumra::testing::TempDir temp;
  const std::filesystem::path dir = temp.path();
  auto store = store::open_at(dir / "lumra.db");
  ASSERT_TRUE(store) << store.error();
  ASSERT_TRUE(store::migrate(*store));
  // Only the first entry has a string id; the second has none and the third a number, and neither
  // may become a row, hence the count of 1 at the end.
  const char* file = R"([{"id":"s1","title":"Budget","sheets":[]},{"title":"no id"},{"id":7}])";
  std::ofstream(dir / "graphics.json") << file;
  import_legacy_spreadsheets(*store, dir);
  auto sheet = store::spreadsheet_get(*store, "s1");
  ASSERT_TRUE(sheet) << sheet.error();
  EXPECT_EQ(sheet->title, "Budget");
  EXPECT_FALSE(std::filesystem::exists(dir / "graphics.json"));

  // The same file again (as after a failed rename): nothing new, the file stays.
  std::ofstream(dir / "graphics.json") << file;
  import_legacy_spreadsheets(*store, dir);
  EXPECT_TRUE(std::filesystem::exists(dir / "graphics.json"));
  EXPECT_EQ(store::spreadsheet_list(*store)->size(), 1u);
}

}  // namespace
}  // namespace lumra::main
