/*
 * Lets a test call a shell command by name and inspect the files it leaves. SetUp makes the app,
 * registers the three command groups, moves the table into a dispatcher and then gives it the app,
 * so the helpers work only after it. call turns the reply callback into a return value; ok and
 * error build on it, each expecting one outcome.
 */
#pragma once
// A dispatcher with the shell's own commands over a state whose data
// directory is a fresh temporary folder (no library database); calls go
// through `invoke` as the bridges send them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commands/app_shell/register.h"
#include "commands/workspace/tests/temp_app_test.h"
#include "dispatch/dispatcher.h"
#include "state/app_handle.h"
#include "state/app_state.h"

namespace lumra::app_shell::testing {

using nlohmann::json;

class ShellCommands : public test_support::TempAppTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper only leaves that helper; the macro also stops SetUp, before
    // `app` is used below.
    ASSERT_NO_FATAL_FAILURE(make_app("/tmp/lumra-shell-XXXXXX", test_support::Library::none));
    dispatch::CommandTable table;
    register_app_files_commands(table);
    register_diag_commands(table);
    register_small_shell_commands(table);
    dispatcher = std::make_unique<dispatch::Dispatcher>(std::move(table), runtime);
    dispatcher->manage(app);
  }

  void TearDown() override {
    // The dispatcher was given the app, so it goes before the base class tears down.
    dispatcher.reset();
    TempAppTest::TearDown();
  }

  const std::filesystem::path& data_dir() const { return app->data_dir; }

  dispatch::Answer call(const std::string& name, const json& args = json::object()) {
    std::promise<dispatch::Answer> promise;
    auto answered = promise.get_future();
    // The callback captures the local promise by reference. That holds because call waits for the
    // reply before it returns; a command that never replies would block the test here.
    EXPECT_TRUE(dispatcher->invoke(name, dispatch::Payload::json(args), [&](dispatch::Answer a) { promise.set_value(std::move(a)); }));
    return answered.get();
  }
  // The compact text of a successful answer; a failure fails the test.
  std::string ok(const std::string& name, const json& args = json::object()) {
    auto a = call(name, args);
    EXPECT_TRUE(a) << name << " " << args.dump() << ": " << (a ? "" : a.error());
    // EXPECT does not stop the test, so a failure returns a marker text instead of reading a value
    // that is not there.
    return a ? a->dump() : "<error: " + a.error() + ">";
  }
  std::string error(const std::string& name, const json& args = json::object()) {
    auto a = call(name, args);
    EXPECT_FALSE(a) << name << " " << args.dump() << " answered " << (a ? a->dump() : "");
    return a ? "<ok: " + a->dump() + ">" : a.error();
  }

  void write(const std::filesystem::path& path, const std::string& bytes) {
    // Creates the parents, so a test can write into a folder that does not exist yet.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> entries(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared before the dispatcher that uses it, so it is destroyed after it.
  state::Runtime runtime;
  std::unique_ptr<dispatch::Dispatcher> dispatcher;
};

}  // namespace lumra::app_shell::testing
