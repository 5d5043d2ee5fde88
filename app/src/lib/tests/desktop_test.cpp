// The hand-over to the window shell: what the shell receives from the
// manifest, the dispatcher and the asset table (no display needed).
#include <gtest/gtest.h>

#include <future>

#include "lib/command_families.h"
#include "lib/desktop.h"

namespace lumra::lib {
namespace {

// Builds the host straight from the manifest, with no window opened, and pins the values the shell
// would start with, so an edit to the manifest that changes them shows up here.
TEST(DesktopHost, WindowAndGrantsComeFromTheManifest) {
  state::Runtime runtime;
  Dispatcher dispatcher(build_command_table(), runtime);
  auto context = manifest::build_app_context({}, manifest::UpdaterConfig{});
  shell::ShellHost host = shell_host(context, dispatcher);
  EXPECT_EQ(host.window.label, "main");
  EXPECT_EQ(host.window.title, "LUMRA AI");
  EXPECT_EQ(host.window.start_page, "index.html");
  EXPECT_EQ(host.window.width, 1200);
  EXPECT_EQ(host.window.height, 800);
  EXPECT_EQ(host.window.min_width, 900);
  EXPECT_EQ(host.window.min_height, 600);
  // Four bytes to a pixel, so 4096 bytes are 1024 pixels; the test fixes the decoded size, not the
  // picture.
  EXPECT_EQ(host.window.icon_rgba.size(), 4096u);
  EXPECT_EQ(host.version, "0.1.17");
  EXPECT_EQ(host.identifier, "ai.lumra.app");
  EXPECT_TRUE(host.granted.contains("window|title"));
  EXPECT_TRUE(host.granted.contains("fs|read_file"));
  EXPECT_TRUE(host.granted.contains("shell|open"));
  // The refusals matter as much as the grants: these two fail if the manifest starts to grant more
  // than it did.
  EXPECT_FALSE(host.granted.contains("window|set_size"));
  EXPECT_FALSE(host.granted.contains("fs|remove"));
}

TEST(DesktopHost, CommandsReachTheDispatcherWithTheirTexts) {
  state::Runtime runtime;
  Dispatcher dispatcher(build_command_table(), runtime);
  auto context = manifest::build_app_context({}, manifest::UpdaterConfig{});
  shell::ShellHost host = shell_host(context, dispatcher);
  // The answer may come from another thread, so the call blocks on a future. A reply that never
  // comes hangs the test, and a second one makes `set_value` throw.
  auto call = [&](shell::Invocation invocation) {
    std::promise<Answer> answer;
    auto future = answer.get_future();
    host.invoke(std::move(invocation), [&](Answer a) { answer.set_value(std::move(a)); });
    return future.get();
  };
  // Names are matched byte for byte, so one capital letter is enough to miss `get_notes`.
  auto unknown = call({"get_Notes", nlohmann::ordered_json::object(), std::nullopt});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Command get_Notes not found");
  auto bad = call({"get_notes", nlohmann::ordered_json{{"limit", -1}}, std::nullopt});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid args `limit` for command `get_notes`: invalid value: integer `-1`, expected u32");
  // With bytes present the empty argument object is ignored and the payload goes out as bytes,
  // which the answer must mention.
  auto bytes = call({"cancel_chat", nlohmann::ordered_json::object(), std::string("\x01")});
  ASSERT_FALSE(bytes);
  EXPECT_NE(bytes.error().find("bytes payload"), std::string::npos);
}

}  // namespace
}  // namespace lumra::lib
