#pragma once
// The executor over a migrated store in a fresh temporary folder: events
// are recorded (with whether the store slot was held when they went out)
// and every call counts the slot tickets it drew, so a test sees whether a
// tool took the slot, how often, and that it let it go before answering.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/tools/execute_tool.h"
#include "commands/workspace/tests/temp_app_test.h"
#include "state/app_state.h"
#include "store/store.h"

namespace lumra::tools::testing {

using nlohmann::json;

struct RecordedEvent {
  std::string name;
  std::string payload;  // compact JSON text
  bool slot_held = false;
};

struct ToolCall {
  std::string text;
  std::uint64_t slot_tickets = 0;  // times the call took (or asked for) the slot
};

// 2024-03-15 12:00:00 UTC: a fixed "now" for times the tools write.
inline std::chrono::system_clock::time_point fixed_now() {
  return std::chrono::system_clock::time_point(std::chrono::seconds(1710504000));
}

class ToolTest : public test_support::TempAppTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(make_app("/tmp/lumra-tools-XXXXXX", test_support::Library::migrated));
    ASSERT_TRUE(app->store->store.has_value());
    app->events.subscribe([this](const std::string& name, const nlohmann::ordered_json& payload) {
      std::lock_guard guard(events_mutex);
      events.push_back({name, payload.dump(), app->store->mutex.queued() > 0});
    });
    context.http_client = app->http_client;
    context.store = app->store;
    context.data_dir = app->data_dir;
    context.events = &app->events;
    context.now = fixed_now;
  }

  // Runs the tool; checks that the slot is free again afterwards.
  ToolCall call(const std::string& name, const json& args) {
    const std::uint64_t before = app->store->mutex.tickets_drawn();
    ToolCall out{execute_tool(name, args, context).text, 0};
    out.slot_tickets = app->store->mutex.tickets_drawn() - before;
    EXPECT_EQ(app->store->mutex.queued(), 0u) << name << " kept the store slot";
    return out;
  }
  std::string run(const std::string& name, const json& args = json::object()) { return call(name, args).text; }
  std::string run(const std::string& name, const char* args_text) { return run(name, json::parse(args_text)); }
  // A std::string would become a JSON string, not arguments: build a json.
  std::string run(const std::string& name, const std::string& args_text) = delete;
  ToolCall call(const std::string& name, const std::string& args_text) = delete;

  std::vector<RecordedEvent> take_events() {
    std::lock_guard guard(events_mutex);
    return std::exchange(events, {});
  }

  std::string text_of(const std::string& query) {
    return store::with_lock(store(), [&](sqlite3* db) -> std::string {
      sqlite3_stmt* st = nullptr;
      std::string out = "<no row>";
      if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "<null>";
      }
      sqlite3_finalize(st);
      return out;
    });
  }

  // Library items made directly through the store.
  store::Document doc(const std::string& title, const std::string& content = "<p>body</p>",
                      const std::optional<std::string>& scope = std::nullopt) {
    auto d = store::doc_create(store(), title, "document", content, scope);
    EXPECT_TRUE(d) << d.error();
    return *d;
  }
  std::string content_of(const std::string& doc_id) { return store::doc_get(store(), doc_id).value().content; }

  ToolContext context;
  std::mutex events_mutex;
  std::vector<RecordedEvent> events;
};

// The id a result names after "(id: ".
inline std::string id_in(const std::string& result) {
  const auto at = result.find("(id: ");
  if (at == std::string::npos) return "";
  const auto start = at + 5;
  return result.substr(start, result.find_first_of("),", start) - start);
}

}  // namespace lumra::tools::testing
