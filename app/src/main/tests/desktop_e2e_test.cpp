// The desktop application end to end, as a user's machine runs it: the
// driver program runs the application's own `run` with a display (Xvfb
// from the test's wrapper), a fresh data folder and a private network, and
// works window `main` from the page. Checked here: the embedded interface
// boots, a command of mode now and tasks answer through the window's
// bridge, error texts arrive unchanged, a backend event reaches the page,
// a screenshot is kept beside the test, a web window has no bridge, and
// closing the windows ends the process through the exit handling.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "test_support/app_process.h"

using lumra::testing::listen_in_child;

namespace lumra::main {
namespace {

using Json = nlohmann::ordered_json;

// The driver's observations by step name.
std::map<std::string, Json> observations(const std::string& output) {
  std::map<std::string, Json> seen;
  std::istringstream lines(output);
  const std::string marker = "lumra-e2e ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(marker, 0) != 0) continue;
    Json entry = Json::parse(line.substr(marker.size()));
    seen[entry["step"].get<std::string>()] = entry["value"];
  }
  return seen;
}

// Ends a listener and tells whether the exit handling had killed it. The
// handling sends SIGKILL before the application ends, so a listener it
// found dies of that signal whatever is sent to it afterwards.
bool killed_by_exit_handling(pid_t listener) {
  kill(listener, SIGTERM);
  int status = 0;
  waitpid(listener, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Why the test cannot run here, or nothing.
std::string missing_environment() {
  if (!std::getenv("DISPLAY")) return "no X display could be opened";
  const char* net = std::getenv("LUMRA_TEST_PRIVATE_NET");
  if (!net || std::string(net) != "1") return "needs a private network namespace (unshare -rn) for the exit handling";
  return "";
}

TEST(DesktopEndToEnd, TheWindowRunsTheInterfaceAgainstTheBackend) {
  if (auto missing = missing_environment(); !missing.empty()) GTEST_SKIP() << missing;
  pid_t model = listen_in_child(8090);
  pid_t relay = listen_in_child(8765);
  ASSERT_GT(model, 0);
  ASSERT_GT(relay, 0);
  std::filesystem::path png = std::filesystem::path(LUMRA_E2E_ARTIFACT_DIR) / "desktop-e2e-main-window.png";
  std::filesystem::remove(png);
  std::filesystem::remove(png.parent_path() / "desktop-e2e-main-window-other-theme.png");

  // A model file stands at its place, as after a download, so the start-up
  // view does not begin one and its events stay the driver's own.
  const auto place_model = [](const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "lumra-ai" / "models");
    { std::ofstream model_file(home / "lumra-ai" / "models" / "lumra-Q4_K_M.gguf"); }
    std::filesystem::resize_file(home / "lumra-ai" / "models" / "lumra-Q4_K_M.gguf", 2 << 20);
  };
  testing::AppProcess app({.env = {{"NO_COLOR", "1"}}, .args = {}, .wait_for_bridge = false, .seed = place_model});
  auto status = app.wait(std::chrono::seconds(28));
  std::string output = app.output();
  ASSERT_TRUE(status) << "the application did not end\n" << output << app.errors();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << app.errors();
  // Closing the windows ended the process through the exit handling.
  EXPECT_TRUE(killed_by_exit_handling(model));
  EXPECT_TRUE(killed_by_exit_handling(relay));
  auto seen = observations(output);
  ASSERT_TRUE(seen.contains("done")) << output << app.errors();
  EXPECT_FALSE(seen.contains("failed")) << seen["failed"];
  EXPECT_NE(output.find("LUMRA AI started"), std::string::npos) << output;

  // The window opens on index.html, which the interface's router replaces with /chat.
  EXPECT_EQ(seen["page"]["value"],
            Json::parse(R"({"booted": true, "title": "LUMRA AI", "href": "lumra://localhost/chat", "secure": true})"));
  const Json& policy = seen["policy"]["value"];
  EXPECT_TRUE(policy["policy"].is_string() &&
              policy["policy"].get<std::string>().starts_with("script-src 'self' 'sha256-") &&
              policy["policy"].get<std::string>().ends_with("frame-ancestors 'none'"))
      << policy;
  EXPECT_EQ(policy["injected"], false) << policy;
  EXPECT_TRUE(policy["blocked"].is_string() && policy["blocked"].get<std::string>().starts_with("script-src"))
      << policy;
  EXPECT_EQ(seen["now"], Json::parse(R"({"value": false})"));
  EXPECT_EQ(seen["task"]["value"],
            Json::parse(R"({"created": ["From the window", "a \"b\" </script>"], "listed": [[true, "From the window"]]})"));
  EXPECT_EQ(seen["errors"]["value"], Json::array({
      "invalid args `limit` for command `get_notes`: invalid value: integer `-1`, expected u32",
      "invalid args `url` for command `open_webview_url`: command open_webview_url missing required key url",
      "Command get_Notes not found",
      "relative URL without a base",
      "Command plugin:window|set_size not allowed by ACL",
  }));
  EXPECT_EQ(seen["event"]["value"],
            Json::array({{{"status", "Downloading"}, {"percent", 42}, {"message", "</script>\"'\u2028 ${x}"}}}));

  // The window draws the shipped faces, not whatever the machine has.
  EXPECT_EQ(seen["fonts"]["value"], Json::array({"Inter", "JetBrains Mono", "Sora"})) << seen["fonts"];

  const Json& edited = seen["image_edit"]["value"];
  EXPECT_TRUE(edited.is_string() && edited.get<std::string>().starts_with("data:image/png;base64,")) << seen["image_edit"];
  const Json& exported = seen["pdf_export"];
  ASSERT_TRUE(exported.is_string() && exported.get<std::string>().starts_with("PDF exported: ")) << exported;
  const std::string pdf_path = exported.get<std::string>().substr(std::string("PDF exported: ").size());
  std::ifstream pdf(pdf_path, std::ios::binary);
  std::string head(5, '\0');
  pdf.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-") << pdf_path;

  EXPECT_EQ(seen["screenshot"]["width"], 1200) << seen["screenshot"];
  ASSERT_TRUE(std::filesystem::exists(png));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  const Json& other_theme = seen["other_theme"]["value"];
  EXPECT_TRUE(other_theme == "light" || other_theme == "dark") << seen["other_theme"];
  EXPECT_EQ(seen["screenshot_other_theme"]["width"], 1200) << seen["screenshot_other_theme"];

  // The Editor page in the window: one letter page (816 px), headings at
  // 28 px weight 600, bullets, the zoom and the top bar's controls.
  const Json& editor = seen["editor"]["value"];
  EXPECT_EQ(editor["pages"], 1) << seen["editor"];
  EXPECT_EQ(editor["width"], 816) << seen["editor"];
  EXPECT_EQ(editor["h1"], Json::parse(R"(["Harbour report", "28px", "600"])")) << seen["editor"];
  EXPECT_EQ(editor["bullet"], "disc") << seen["editor"];
  EXPECT_TRUE(editor["zoom"].is_string() && editor["zoom"].get<std::string>().ends_with("%")) << seen["editor"];
  EXPECT_GE(editor["topbar"], 12) << seen["editor"];
  EXPECT_EQ(seen["screenshot_editor"]["width"], 1200) << seen["screenshot_editor"];
  EXPECT_EQ(seen["open_web"], Json::parse(R"({"value": null})"));
  EXPECT_EQ(seen["web_window"]["value"],
            Json::parse(R"({"title": "LUMRA Web", "ipc": "undefined", "posted": "no handler"})"));
}

TEST(DesktopEndToEnd, StopSignalsEndTheWindowThroughTheExitHandling) {
  if (auto missing = missing_environment(); !missing.empty()) GTEST_SKIP() << missing;
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    pid_t model = listen_in_child(8090);
    pid_t relay = listen_in_child(8765);
    ASSERT_GT(model, 0);
    ASSERT_GT(relay, 0);
    testing::AppProcess app({.env = {{"NO_COLOR", "1"}}, .args = {"--stay"}, .wait_for_bridge = false});
    // Reading the output until the driver reports the booted interface.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!observations(app.output()).contains("ready") && std::chrono::steady_clock::now() < deadline &&
           !app.wait(std::chrono::seconds(1))) {
    }
    ASSERT_EQ(observations(app.output())["ready"], true) << app.output() << app.errors();
    int status = app.stop(sig);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << app.errors();
    EXPECT_TRUE(killed_by_exit_handling(model));
    EXPECT_TRUE(killed_by_exit_handling(relay));
  }
}

}  // namespace
}  // namespace lumra::main
