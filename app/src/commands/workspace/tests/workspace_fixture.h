#pragma once
// A dispatcher with the library commands over a migrated store in a fresh
// temporary folder; calls go through `invoke` exactly as the bridges send
// them and wait for the one answer.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/workspace/register.h"
#include "commands/workspace/tests/temp_app_test.h"
#include "dispatch/dispatcher.h"
#include "state/app_handle.h"
#include "state/app_state.h"
#include "store/local_store.h"

namespace lumra::workspace::testing {

using nlohmann::json;

class Workspace : public test_support::TempAppTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(make_app("/tmp/lumra-workspace-XXXXXX", test_support::Library::migrated));
    dispatch::CommandTable table;
    register_workspace_commands(table);
    dispatcher = std::make_unique<dispatch::Dispatcher>(std::move(table), runtime);
    dispatcher->manage(app);
  }

  void TearDown() override {
    dispatcher.reset();
    TempAppTest::TearDown();
  }

  dispatch::Answer call(const std::string& name, const dispatch::Payload& payload) {
    auto promise = std::make_shared<std::promise<dispatch::Answer>>();
    auto answered = promise->get_future();
    bool known = dispatcher->invoke(name, payload, [promise](dispatch::Answer a) { promise->set_value(std::move(a)); });
    if (!known) return fail("unknown command " + name);
    return answered.get();
  }
  dispatch::Answer call(const std::string& name, const std::string& args = "{}") {
    return call(name, dispatch::Payload::json(json::parse(args)));
  }

  // The compact JSON text of a successful answer (the bridges' form);
  // a failure fails the test and reads as "<error: ...>".
  std::string ok(const std::string& name, const std::string& args = "{}") {
    auto a = call(name, args);
    EXPECT_TRUE(a) << name << " " << args << ": " << (a ? "" : a.error());
    return a ? a->dump() : "<error: " + a.error() + ">";
  }
  json value(const std::string& name, const std::string& args = "{}") { return json::parse(ok(name, args)); }
  // The error text of a failing answer.
  std::string error(const std::string& name, const std::string& args = "{}") {
    auto a = call(name, args);
    EXPECT_FALSE(a) << name << " " << args << " answered " << (a ? a->dump() : "");
    return a ? "<ok: " + a->dump() + ">" : a.error();
  }

  long long count(const std::string& query) {
    return store::with_lock(store(), [&](sqlite3* db) -> long long {
      sqlite3_stmt* st = nullptr;
      long long n = -1;
      if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
      sqlite3_finalize(st);
      return n;
    });
  }

  // Keys of a JSON object text in the order written.
  static std::vector<std::string> keys_in_order(const std::string& object_text) {
    std::vector<std::string> out;
    auto parsed = nlohmann::ordered_json::parse(object_text);
    for (auto it = parsed.begin(); it != parsed.end(); ++it) out.push_back(it.key());
    return out;
  }

  state::Runtime runtime;
  std::unique_ptr<dispatch::Dispatcher> dispatcher;
};

// Quotes a text as a JSON string, for building argument objects.
inline std::string q(const std::string& text) { return json(text).dump(); }

}  // namespace lumra::workspace::testing
