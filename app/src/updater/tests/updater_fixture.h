/*
 * Gives each test a real application state and a set of hooks that put test values in place of the
 * clock, settings, executable path and restart. A test steers the feed with `offer` or
 * `feed_status`, passes `hooks` to the code under test, then looks at the events, the restart
 * count or the stored settings. The hooks and the event subscriber capture `this`, so they must
 * not be called once the fixture is gone.
 */
#pragma once
// An application state over a fresh library in a temporary folder, the
// stand-in update service, a clock the test sets, and the events emitted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kv/kv.h"
#include "state/app_state.h"
#include "store/local_store.h"
#include "update_server/update_server.h"
#include "updater/hooks.h"

namespace lumra::updater::testing {

struct Event {
  std::string name;
  std::string payload;  // compact JSON, keys as emitted
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/lumra-updater-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    root = templ;
    state::AppStateOptions options;
    options.data_dir = root / "lumra-ai";
    const std::filesystem::path db = root / "LUMRA" / "lumra.db";
    // The path is captured by value because the function is stored in the options and must not
    // refer to a local of SetUp.
    options.open_store = [db] { return store::open_at(db); };
    auto built = state::create_app_state(options);
    ASSERT_TRUE(built) << built.error();
    app = *built;
    app->events.subscribe([this](const std::string& name, const nlohmann::ordered_json& payload) {
      // The lock lets an event arrive on another thread while the test reads the list.
      std::lock_guard guard(events_mutex);
      events.push_back({name, payload.dump()});
    });
    hooks.now = [this] { return now.load(); };
    // The key and URL are read at each call, so a test can still change `public_key` after SetUp.
    hooks.settings = [this]() -> Result<UpdaterSettings> { return UpdaterSettings{server.feed_url(), public_key}; };
    hooks.executable = [this] { return root / "bin" / "lumra-ai"; };
    hooks.restart = [this]() -> Status {
      // Counting in place of restarting keeps the test process alive.
      ++restarts;
      return {};
    };
    hooks.restart_delay = std::chrono::milliseconds(0);
  }

  void TearDown() override {
    // The state goes first, before the folder with its database is removed and before the members
    // its subscriber writes to are destroyed.
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // The feed offers `version` from now on (a package URL that is never
  // fetched unless a test serves it).
  void offer(const std::string& version, const std::string& url = "", const std::string& signature = "U0lH",
             std::optional<std::uint64_t> size = std::nullopt) {
    server.serve(update_server::UpdateServer::kFeedPath,
                 {.status = 200,
                  .body = update_server::feed_json(version, "Notes for " + version,
                                                   url.empty() ? server.url("/package") : url, signature, size),
                  .content_type = "application/json"});
  }
  void feed_status(int status) { server.serve(update_server::UpdateServer::kFeedPath, {.status = status}); }
  std::size_t feed_requests() const {
    std::size_t n = 0;
    // Comparing only the start also counts requests with a query after the path.
    for (const auto& r : server.requests()) n += r.path.starts_with(update_server::UpdateServer::kFeedPath);
    return n;
  }

  std::optional<nlohmann::json> setting(const std::string& key) {
    auto value = store::kv_get(*app->store->store, "settings", key);
    // A failed read and a missing key both return nothing, but the failed read is also recorded as
    // a test failure.
    EXPECT_TRUE(value) << value.error();
    return value ? *value : std::nullopt;
  }
  void set_setting(const std::string& key, const nlohmann::json& value) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(store::kv_set(*app->store->store, "settings", key, value));
  }
  void close_store() {
    std::lock_guard guard(app->store->mutex);
    // `setting` and `set_setting` dereference this store, so they must not be called after it.
    app->store->store.reset();
  }
  std::vector<Event> events_named(const std::string& name) {
    std::lock_guard guard(events_mutex);
    std::vector<Event> out;
    for (const auto& e : events)
      if (e.name == name) out.push_back(e);
    return out;
  }

  std::filesystem::path root;
  std::shared_ptr<state::AppState> app;
  update_server::UpdateServer server;
  std::string public_key = "KEY";
  std::atomic<std::int64_t> now{1'700'000'000};
  std::atomic<int> restarts{0};
  UpdaterHooks hooks;
  std::mutex events_mutex;
  std::vector<Event> events;
};

}  // namespace lumra::updater::testing
