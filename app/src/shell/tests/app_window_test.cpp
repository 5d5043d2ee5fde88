// Window `main` with the application's own pieces: the manifest, the
// embedded interface, the command dispatcher and the state's event sink.
// A command of mode now answers on the main thread, a task from a worker,
// an event from the state reaches the page, and a screenshot of the
// embedded interface is kept beside the test as an artifact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "assets/asset_table.h"
#include "dispatch/dispatcher.h"
#include "main/command_families.h"
#include "main/setup.h"
#include "main/window_assets.h"
#include "shell/manifest_host.h"
#include "test_support/page_script.h"
#include "test_support/shell_fixture.h"

namespace lumra::shell::testing {
namespace {
namespace fs = std::filesystem;

class AppWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    data_dir_ = fs::temp_directory_path() / ("lumra-app-window-" + std::to_string(getpid()));
    fs::remove_all(data_dir_);
    context_ = manifest::build_app_context(assets::embedded_assets());
  }
  void TearDown() override {
    ShellTest::TearDown();
    dispatcher_.reset();
    if (!data_dir_.empty()) fs::remove_all(data_dir_);
  }

  // The host the desktop entry builds, with command bodies of this test.
  ShellHost app_host() {
    dispatch::CommandTable table(main::command_catalog());
    EXPECT_TRUE(table.set("get_current_version", [](dispatch::CommandContext&) -> dispatch::Answer { return "0.1.17"; }));
    EXPECT_TRUE(table.set("get_notes", [main = std::this_thread::get_id()](dispatch::CommandContext& ctx) -> dispatch::Answer {
      if (std::this_thread::get_id() == main) return fail("task ran on the main thread");
      return nlohmann::ordered_json::array({{{"id", "n1"}, {"limit", ctx.args.opt_u32("limit").value_or(0)}}});
    }));
    dispatcher_ = std::make_unique<dispatch::Dispatcher>(std::move(table), runtime_);

    ShellHost host;
    apply_manifest(host, context_.manifest);
    host.invoke = [this](Invocation call, Reply reply) {
      dispatch::Payload payload = call.bytes ? dispatch::Payload::bytes(std::move(*call.bytes))
                                        : dispatch::Payload::json(nlohmann::json::parse(call.args.dump()));
      if (!dispatcher_->invoke(call.name, std::move(payload), reply)) reply(fail(dispatch::command_not_found(call.name)));
    };
    // The interface with the headers the application serves it with.
    host.asset = main::window_asset_lookup(context_.assets);
    host.on_ready = [this](EventEmitter emit) {
      main::SetupHooks hooks;  // no model server, watchdog or update check here
      hooks.state_options.data_dir = data_dir_;
      auto app = main::app_setup(*dispatcher_, hooks);
      ASSERT_TRUE(app) << app.error();
      state_ = app->state;
      state_->events.subscribe(
          [emit](const std::string& name, const nlohmann::ordered_json& payload) { emit(name, payload); });
    };
    host.launch_uri = [](const std::string&) -> Status { return {}; };
    return host;
  }

  fs::path data_dir_;
  manifest::AppContext context_;
  state::Runtime runtime_;
  std::unique_ptr<dispatch::Dispatcher> dispatcher_;
  std::shared_ptr<state::AppState> state_;
};

std::string invoke_js(const std::string& cmd, const Json& args) {
  return "return await window.__LUMRA_IPC__.invoke(" + Json(cmd).dump() + ", " + args.dump() + ");";
}

TEST_F(AppWindowTest, EmbeddedInterfaceTalksToTheDispatcher) {
  open(app_host());
  ASSERT_NE(state_, nullptr);
  EXPECT_STREQ(gtk_window_get_title(shell->main_window()), "LUMRA AI");
  auto page = run_js(shell->main_view(), "return [document.title, location.href];");
  EXPECT_EQ(page["value"], Json::parse(R"(["LUMRA AI", "lumra://localhost/index.html"])"));

  EXPECT_EQ(run_js(shell->main_view(), invoke_js("get_current_version", Json::object()))["value"], "0.1.17");
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("get_notes", {{"limit", 5}}))["value"],
            Json::parse(R"([{"id": "n1", "limit": 5}])"));
  // The dispatcher's own texts arrive unchanged.
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("get_notes", {{"limit", -1}}))["thrown"].get<std::string>().find(
                "invalid args `limit` for command `get_notes`"),
            0u);
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("no_such", Json::object()))["thrown"], "Command no_such not found");
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("plugin:window|set_size", Json::object()))["thrown"],
            "Command plugin:window|set_size not allowed by ACL");
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("plugin:window|title", Json::object()))["value"], "LUMRA AI");

  run_js(shell->main_view(), R"(
    window.__events = [];
    await window.__LUMRA_IPC__.listen("notes-changed", e => window.__events.push(e.payload));)");
  state_->emit("notes-changed", {{"id", "n1"}, {"text", "</script>\"'\u2028"}});
  ASSERT_TRUE(wait_until([&] {
    return run_js(shell->main_view(), "return window.__events.length;")["value"] == 1;
  }));
  EXPECT_EQ(run_js(shell->main_view(), "return window.__events[0];")["value"],
            (Json{{"id", "n1"}, {"text", "</script>\"'\u2028"}}));

  ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(shell->main_view()); }));
  // The interface's stylesheet is applied: the scheme's own headers name
  // its type, without which "nosniff" has the stylesheet refused.
  EXPECT_GT(run_js(shell->main_view(),
                   "return [...document.styleSheets].reduce((n, s) => n + s.cssRules.length, 0);")["value"]
                .get<int>(),
            100);
  fs::path out = fs::path(LUMRA_SHELL_ARTIFACT_DIR) / "app-main-window.png";
  auto width = save_snapshot(shell->main_view(), out);
  ASSERT_TRUE(width) << width.error();
}

}  // namespace
}  // namespace lumra::shell::testing
