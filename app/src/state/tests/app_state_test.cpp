#include "state/app_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support/log_capture.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::state {
namespace {

using lumra::testing::LogCapture;
using lumra::testing::ScopedEnv;
using lumra::testing::TempDir;

TEST(AppState, BuildsWithAnOpenStoreUnderTheXdgDataHome) {
  TempDir dir;
  ScopedEnv env;
  env.set("XDG_DATA_HOME", dir.path().string());
  // With no backend named, the URL expected below is the default one.
  env.set("LUMRA_CHAT_BACKEND", std::nullopt);
  LogCapture log;
  auto state = create_app_state();
  ASSERT_TRUE(state) << state.error();
  // The first star opens the result, the second the pointer it holds; the assertion above must
  // come first.
  AppState& s = **state;
  EXPECT_EQ(s.data_dir, dir.path() / "lumra-ai");
  EXPECT_TRUE(std::filesystem::is_directory(s.data_dir));
  // The database has a folder of its own, "LUMRA", beside the data folder "lumra-ai"; both lie
  // under XDG_DATA_HOME.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "LUMRA" / "lumra.db"));
  EXPECT_TRUE(log.mentions("Local store initialized"));
  EXPECT_EQ(s.chat_backend_url, "http://127.0.0.1:8090");

  // Initial values of the other fields.
  EXPECT_FALSE(s.server_ready.load());
  EXPECT_FALSE(s.download.in_progress.load());
  EXPECT_FALSE(s.inference.children().has_value());
  EXPECT_FALSE(s.inference.startup().has_value());
  EXPECT_FALSE(s.inference.decode_speed().has_value());
  // take() empties the slot, which changes nothing here because it must be empty already.
  EXPECT_FALSE(s.updates.take().has_value());
  EXPECT_FALSE(s.updates.install_in_progress.load());
  EXPECT_TRUE(s.chat_sessions.empty());
  EXPECT_TRUE(s.cancel_flags.empty());
  EXPECT_EQ(s.download.progress().phase, DownloadPhase::Idle);
  EXPECT_EQ(s.tool_metrics.tool_calls_total.load(), 0u);
  // The clock starts when the state is built, so the time passed is unknown and only the lower
  // bound can be checked.
  EXPECT_GE(s.last_search.since_last(), std::chrono::steady_clock::duration::zero());

  using std::chrono::seconds;
  EXPECT_EQ(s.http_client->timeout, seconds(120));
  EXPECT_EQ(s.http_client->connect_timeout, seconds(0));  // none of its own
  EXPECT_EQ(s.long_client->timeout, seconds(600));
  EXPECT_EQ(s.long_client->connect_timeout, seconds(5));
  EXPECT_EQ(s.quick_client->timeout, seconds(10));

  // Two checks are needed: the result is an error when there is no store, and its value tells
  // whether the open store has a connection.
  auto answer = with_store(s, [](store::LocalStore& st) -> Result<bool> { return st.conn != nullptr; });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(*answer);
}

TEST(AppState, StoreThatCannotOpenLeavesTheStoreEmpty) {
  TempDir dir;
  LogCapture log;
  AppStateOptions options;
  options.data_dir = dir.path() / "lumra-ai";
  options.open_store = [] { return Result<store::LocalStore>(fail("disk on fire")); };
  // Stays false only if the import is left out, as there is no store to import into.
  bool imported = false;
  options.legacy_import = [&](const store::LocalStore&, const std::filesystem::path&) { imported = true; };
  auto state = create_app_state(options);
  ASSERT_TRUE(state);
  EXPECT_TRUE(log.mentions("error lumra::state: Failed to open local store: disk on fire")) << log.text();
  EXPECT_FALSE(log.mentions("Local store initialized"));
  EXPECT_FALSE(imported);
  auto answer = with_store(**state, [](store::LocalStore&) -> Result<int> { return 1; });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Local store not initialized");
}

TEST(AppState, FailedMigrationKeepsTheStore) {
  TempDir dir;
  LogCapture log;
  AppStateOptions options;
  options.data_dir = dir.path() / "lumra-ai";
  options.open_store = [&] { return store::open_at(dir.path() / "db" / "lumra.db"); };
  options.migrate_store = [](store::LocalStore&) -> Status { return fail("no such column"); };
  // Records each run of the import, so the comparison below fails both when it is skipped after
  // the failed migration and when it runs twice.
  std::vector<std::string> order;
  options.legacy_import = [&](const store::LocalStore&, const std::filesystem::path&) { order.push_back("import"); };
  auto state = create_app_state(options);
  ASSERT_TRUE(state);
  EXPECT_TRUE(log.mentions("warning lumra::state: Local store migration failed: no such column")) << log.text();
  EXPECT_EQ(order, std::vector<std::string>{"import"});
  EXPECT_TRUE(log.mentions("Local store initialized"));
  EXPECT_TRUE((*state)->store->store.has_value());
}

TEST(AppState, DataFolderThatCannotBeCreatedFails) {
  TempDir dir;
  // The unnamed stream closes at the end of the statement, so a regular file stands where a parent
  // folder is needed. Creating a folder below it fails whatever the user's permissions are.
  std::ofstream(dir.path() / "file") << "x";
  AppStateOptions options;
  options.data_dir = dir.path() / "file" / "lumra-ai";  // below a regular file
  // Shows that the folder is created before the store is opened: the failure must return before
  // this callback runs.
  bool opened = false;
  options.open_store = [&] {
    opened = true;
    return Result<store::LocalStore>(fail("unused"));
  };
  auto state = create_app_state(options);
  ASSERT_FALSE(state);
  EXPECT_NE(state.error().find("os error"), std::string::npos) << state.error();
  EXPECT_FALSE(opened);  // nothing else was done
}

TEST(AppState, ChatBackendChoice) {
  struct Case {
    const char* value;
    bool relay;
  };
  // Letter case is ignored but the rest must match exactly: "SdAr" selects the relay, while "sdar
  // " with its trailing space and "sdarx" do not. The null pointer stands for an unset variable.
  const Case cases[] = {{nullptr, false}, {"sdar", true},   {"SdAr", true},  {"SDAR", true},
                        {"sdar ", false}, {" sdar", false}, {"", false},     {"llama", false},
                        {"sdarx", false}};
  // The message replaces a null value with text, since a null char pointer must not be streamed.
  for (const auto& c : cases) EXPECT_EQ(chat_backend_is_relay(c.value), c.relay) << (c.value ? c.value : "(unset)");

  TempDir dir;
  ScopedEnv env;
  // Goes through the environment this time, to show that the construction applies the same
  // case-blind choice and then takes relay_url.
  env.set("LUMRA_CHAT_BACKEND", "sDaR");
  AppStateOptions options;
  options.data_dir = dir.path();
  // A failing store is enough here, because the state is built without one and the URL does not
  // depend on it.
  options.open_store = [] { return Result<store::LocalStore>(fail("none")); };
  options.relay_url = "http://127.0.0.1:9999";
  auto state = create_app_state(options);
  ASSERT_TRUE(state);
  EXPECT_EQ((*state)->chat_backend_url, "http://127.0.0.1:9999");
}

TEST(AppState, DownloadProgressJsonForms) {
  DownloadProgress p;
  p.percent = 42;
  p.downloaded_bytes = 10;
  p.total_bytes = 20;
  p.speed_bytes_per_sec = 5;
  p.phase = DownloadPhase::Downloading;
  // The comparison is on the dumped text, so the order of the keys counts as well as their values.
  EXPECT_EQ(download_progress_json(p).dump(),
            R"({"percent":42,"downloaded_bytes":10,"total_bytes":20,"speed_bytes_per_sec":5,"status":"Downloading"})");
  // The error phase changes the shape: Downloading is a plain string above, while Error becomes an
  // object that carries the message.
  p.phase = DownloadPhase::Error;
  p.error_message = "Size mismatch";
  EXPECT_EQ(download_status_json(p).dump(), R"({"Error":{"message":"Size mismatch"}})");
}

}  // namespace
}  // namespace lumra::state
