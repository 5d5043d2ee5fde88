// The hand-over to the window shell: what the shell receives from the
// manifest, the dispatcher and the asset table (no display needed).
#include <gtest/gtest.h>

#include <future>

#include "main/command_families.h"
#include "main/desktop.h"
#include "main/window_commands.h"

namespace lumra::main {
namespace {

// The context is built from an empty first argument and a default updater configuration, and the
// link stays empty, so none of the expected values is supplied by the test itself. At four bytes a
// pixel, the 4096 icon bytes make 1024 pixels.
TEST(DesktopHost, WindowAndGrantsComeFromTheManifest) {
  state::Runtime runtime;
  dispatch::Dispatcher dispatcher(build_command_table(), runtime);
  auto context = manifest::build_app_context({}, manifest::UpdaterConfig{});
  shell::ShellHost host = shell_host(context, dispatcher, std::make_shared<WindowLink>());
  EXPECT_EQ(host.window.label, "main");
  EXPECT_EQ(host.window.title, "LUMRA AI");
  EXPECT_EQ(host.window.start_page, "index.html");
  EXPECT_EQ(host.window.width, 1200);
  EXPECT_EQ(host.window.height, 800);
  EXPECT_EQ(host.window.min_width, 900);
  EXPECT_EQ(host.window.min_height, 600);
  EXPECT_EQ(host.window.icon_rgba.size(), 4096u);
  EXPECT_EQ(host.version, "0.1.17");
  EXPECT_EQ(host.identifier, "ai.lumra.app");
  // A grant names one operation, not its module: `window|title` is held while `window|set_size` is
  // not, and `fs|read_file` does not bring `fs|remove` with it. The two negative checks would
  // catch a grant that became too wide.
  EXPECT_TRUE(host.granted.contains("window|title"));
  EXPECT_TRUE(host.granted.contains("fs|read_file"));
  EXPECT_TRUE(host.granted.contains("shell|open"));
  EXPECT_FALSE(host.granted.contains("window|set_size"));
  EXPECT_FALSE(host.granted.contains("fs|remove"));
}

TEST(DesktopHost, CommandsReachTheDispatcherWithTheirTexts) {
  state::Runtime runtime;
  dispatch::Dispatcher dispatcher(build_command_table(), runtime);
  auto context = manifest::build_app_context({}, manifest::UpdaterConfig{});
  shell::ShellHost host = shell_host(context, dispatcher, std::make_shared<WindowLink>());
  // Turns the reply callback into a return value. The wait ends only when a reply arrives, on
  // whichever thread, so a call left unanswered would hang the test instead of failing it.
  auto call = [&](shell::Invocation invocation) {
    std::promise<dispatch::Answer> answer;
    auto future = answer.get_future();
    host.invoke(std::move(invocation), [&](dispatch::Answer a) { answer.set_value(std::move(a)); });
    return future.get();
  };
  // `Dispatcher::invoke` reports an unknown name by returning false. Through the host the same
  // name has to come back as an error answer, because a caller here has nothing but the reply to
  // wait for.
  auto unknown = call({"get_Notes", nlohmann::ordered_json::object(), std::nullopt});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Command get_Notes not found");
  auto bad = call({"get_notes", nlohmann::ordered_json{{"limit", -1}}, std::nullopt});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid args `limit` for command `get_notes`: invalid value: integer `-1`, expected u32");
  // The third member carries a raw body in place of JSON arguments. `cancel_chat` takes arguments,
  // which cannot be read from bytes, so the call is refused.
  auto bytes = call({"cancel_chat", nlohmann::ordered_json::object(), std::string("\x01")});
  ASSERT_FALSE(bytes);
  EXPECT_NE(bytes.error().find("bytes payload"), std::string::npos);
}

// `open_webview_url` is a dispatcher command: the dispatcher reads and
// checks `url`, and only a valid call reaches the window operation the
// shell lent; before that (and in a run without a window) it answers the
// no-window text.
TEST(DesktopHost, OpenWebviewUrlGoesThroughTheDispatcherToTheLentWindow) {
  state::Runtime runtime;
  // One link is shared by the command table and the host: `on_window_ops` fills it from one side
  // and the command's body reads it from the other. With two separate links the command would go
  // on answering `kNoWindowText`.
  auto window = std::make_shared<WindowLink>();
  dispatch::Dispatcher dispatcher(build_command_table(window), runtime);
  auto context = manifest::build_app_context({}, manifest::UpdaterConfig{});
  shell::ShellHost host = shell_host(context, dispatcher, window);
  auto call = [&](nlohmann::ordered_json args) {
    std::optional<dispatch::Answer> answer;
    // A command of mode now answers before invoke returns, on this thread.
    host.invoke({"open_webview_url", std::move(args), std::nullopt}, [&](dispatch::Answer a) { answer = std::move(a); });
    EXPECT_TRUE(answer.has_value());
    // The fallback turns a missing reply into a failed answer, since the expectation above it does
    // not stop the test.
    return answer.value_or(fail("no answer"));
  };
  EXPECT_EQ(call({{"url", "https://example.com/"}}).error(), kNoWindowText);

  std::vector<std::string> opened;
  ASSERT_TRUE(host.on_window_ops);
  // Plays the shell's part. The address is recorded before it is judged, so `opened` also shows
  // calls that the window operation itself refused.
  host.on_window_ops(shell::WindowOps{[&](const std::string& url) -> Result<nlohmann::ordered_json> {
    opened.push_back(url);
    if (url == "example.com") return fail("relative URL without a base");
    return nullptr;
  }});
  EXPECT_EQ(call({{"url", "https://example.com/a'b"}}).value(), nullptr);
  EXPECT_EQ(call({{"url", "lumra://web"}}).value(), nullptr);
  EXPECT_EQ(call({{"url", "example.com"}}).error(), "relative URL without a base");
  // A missing `url` and the number 7 both stop at the argument check, so neither appears in
  // `opened`. The relative address does appear, because to the dispatcher it is a valid string and
  // only the window operation rejects it.
  EXPECT_EQ(call(nlohmann::ordered_json::object()).error(),
            "invalid args `url` for command `open_webview_url`: command open_webview_url missing required key url");
  EXPECT_EQ(call({{"url", 7}}).error(),
            "invalid args `url` for command `open_webview_url`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a'b", "lumra://web", "example.com"}));
}

// No link is given to the table and no host is built. The answer can be tested right after
// `invoke`, without waiting, because the command has mode now.
TEST(DesktopHost, WithoutAWindowOpenWebviewUrlSaysSo) {
  state::Runtime runtime;
  dispatch::Dispatcher dispatcher(build_command_table(), runtime);
  std::optional<dispatch::Answer> answer;
  ASSERT_TRUE(dispatcher.invoke("open_webview_url", dispatch::Payload::json({{"url", "https://example.com/"}}),
                                [&](dispatch::Answer a) { answer = std::move(a); }));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->error(), kNoWindowText);
}

}  // namespace
}  // namespace lumra::main
