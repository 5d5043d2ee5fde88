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
#include "lib/dispatcher.h"
#include "state/app_handle.h"
#include "state/app_state.h"

namespace lumra::app_shell::testing {

using nlohmann::json;

class ShellCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/lumra-shell-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = templ;
    state::AppStateOptions options;
    options.data_dir = root / "lumra-ai";
    options.open_store = []() -> Result<store::LocalStore> { return fail("no library in these tests"); };
    auto built = state::create_app_state(options);
    ASSERT_TRUE(built) << built.error();
    app = *built;
    lib::CommandTable table;
    register_app_files_commands(table);
    register_small_shell_commands(table);
    dispatcher = std::make_unique<lib::Dispatcher>(std::move(table), runtime);
    dispatcher->manage(app);
  }

  void TearDown() override {
    dispatcher.reset();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  const std::filesystem::path& data_dir() const { return app->data_dir; }

  lib::Answer call(const std::string& name, const json& args = json::object()) {
    std::promise<lib::Answer> promise;
    auto answered = promise.get_future();
    EXPECT_TRUE(dispatcher->invoke(name, lib::Payload::json(args), [&](lib::Answer a) { promise.set_value(std::move(a)); }));
    return answered.get();
  }
  // The compact text of a successful answer; a failure fails the test.
  std::string ok(const std::string& name, const json& args = json::object()) {
    auto a = call(name, args);
    EXPECT_TRUE(a) << name << " " << args.dump() << ": " << (a ? "" : a.error());
    return a ? a->dump() : "<error: " + a.error() + ">";
  }
  std::string error(const std::string& name, const json& args = json::object()) {
    auto a = call(name, args);
    EXPECT_FALSE(a) << name << " " << args.dump() << " answered " << (a ? a->dump() : "");
    return a ? "<ok: " + a->dump() + ">" : a.error();
  }

  void write(const std::filesystem::path& path, const std::string& bytes) {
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
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path root;
  state::Runtime runtime;
  std::shared_ptr<state::AppState> app;
  std::unique_ptr<lib::Dispatcher> dispatcher;
};

}  // namespace lumra::app_shell::testing
