/*
 * Runs a Shell in a GTK test against a scripted host. make_host builds the host's callbacks, open
 * passes them to Shell::open and waits for the page's bridge, and run_js then drives the page. The
 * callbacks capture the fixture: they read its assets and leave their traces in window_ops,
 * launched_ and workers_, so the fixture has to outlive the shell.
 */
#include "test_support/shell_fixture.h"

#include "test_support/page_script.h"

namespace lumra::shell::testing {
namespace {

constexpr const char* kTestPage = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="UTF-8"><title>LUMRA AI</title></head>
<body style="background:#0b0d10;color:#f4f4f5;font-family:sans-serif">
<div id="root"><h1>Bridge test page</h1></div></body></html>)";

}  // namespace

void ShellTest::SetUp() {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display could be opened";
  assets["/index.html"] = Asset{kTestPage, "text/html"};
}

void ShellTest::TearDown() {
  // Windows are closed first and given up to 5 seconds to go, while the shell that counts them
  // still exists.
  if (shell) {
    shell->close_all();
    wait_until([&] { return shell->open_windows() == 0; }, 5000);
    shell.reset();
  }
  // The echo_later threads are joined before the members they share go away. The loop below then
  // dispatches what is still queued, without blocking, so nothing is left over for the next test.
  for (auto& w : workers_) w.join();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

ShellHost ShellTest::make_host() {
  ShellHost host;
  host.version = "0.1.17";
  host.granted = main_window_grants();
  host.asset = [this](std::string_view path) -> std::optional<Asset> {
    // A path without an asset gets the index page, so that entry, set in SetUp, must stay in the
    // map or at() throws.
    std::string key = path == "/" ? "/index.html" : std::string(path);
    if (auto it = assets.find(key); it != assets.end()) return it->second;
    return assets.at("/index.html");
  };
  host.invoke = [this](Invocation call, Reply reply) {
    const std::string& name = call.name;
    const Json& args = call.args;
    if (name == "echo") return reply(args);
    if (name == "echo_bytes") {
      if (!call.bytes) return reply(fail("expected bytes"));
      Json list = Json::array();
      for (unsigned char c : *call.bytes) list.push_back(c);
      return reply(list);
    }
    if (name == "echo_later") {
      std::lock_guard lock(mutex_);
      // Replies from another thread; args is copied because call ends with this handler.
      workers_.emplace_back([args, reply] { reply(args); });
      return;
    }
    if (name == "fail") return reply(fail(args.value("text", std::string())));
    // Returns without replying, which leaves the call unanswered.
    if (name == "drop") return;
    if (name == "open_webview_url") {
      if (!window_ops.open_webview_url) return reply(fail("no window operations lent"));
      if (!args.contains("url") || !args["url"].is_string()) return reply(fail("expected a url"));
      return reply(window_ops.open_webview_url(args["url"].get<std::string>()));
    }
    reply(fail("Unknown command: " + name));
  };
  host.on_window_ops = [this](WindowOps ops) { window_ops = std::move(ops); };
  host.launch_uri = [this](const std::string& uri) -> Status {
    std::lock_guard lock(mutex_);
    launched_.push_back(uri);
    return {};
  };
  host.notify = [](const std::string&, const std::string&) -> Status { return {}; };
  return host;
}

void ShellTest::open(ShellHost host) {
  auto opened = Shell::open(std::move(host));
  ASSERT_TRUE(opened) << opened.error();
  shell = std::move(*opened);
  ASSERT_TRUE(wait_until([&] { return shell->bridge_ready(); })) << "the page's bridge never reported";
}

bool ShellTest::wait_until(const std::function<bool()>& done, int timeout_ms) {
  return testing::wait_until(done, timeout_ms);
}

Json ShellTest::run_js(WebKitWebView* view, const std::string& body) {
  Json result = run_page_script(view, body);
  // A time-out marks the test as failed but still returns the result, so the test body runs on.
  if (result.contains("script_error") && result["script_error"] == "time-out")
    ADD_FAILURE() << "script never finished: " << body;
  return result;
}

std::vector<std::string> ShellTest::launched() {
  std::lock_guard lock(mutex_);
  return launched_;
}

}  // namespace lumra::shell::testing
