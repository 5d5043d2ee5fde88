/*
 * Drives one shell with a host whose commands, assets and link launches are simple canned
 * callbacks, so tests can work the page's bridge and look at what came out. make_host builds the
 * callbacks, open hands them to the shell and waits for the page's bridge, and run_js then runs
 * script in a web view. Waiting goes through wait_until, which turns the GLib main loop on the
 * test's own thread; the window makes no progress without it. mutex_ guards the worker threads and
 * the launched links, and TearDown joins the workers after the shell has gone.
 */
#include "tests/shell_fixture.h"

#include <chrono>

namespace lumra::shell::testing {
namespace {

constexpr const char* kTestPage = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="UTF-8"><title>LUMRA AI</title></head>
<body style="background:#0b0d10;color:#f4f4f5;font-family:sans-serif">
<div id="root"><h1>Bridge test page</h1></div></body></html>)";

struct JsCall {
  bool done = false;
  std::string text;
  std::string error;
};

}  // namespace

void ShellTest::SetUp() {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display could be opened";
  assets["/index.html"] = Asset{kTestPage, "text/html"};
}

void ShellTest::TearDown() {
  // An empty shell is normal here: SetUp may have skipped, or the test may have ended the shell
  // itself.
  if (shell) {
    shell->close_all();
    wait_until([&] { return shell->open_windows() == 0; }, 5000);
    shell.reset();
  }
  // A std::thread destroyed while joinable ends the process, so the workers are joined first.
  for (auto& w : workers_) w.join();
  // Runs what is already due, without blocking, so it does not carry over into the next test.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

ShellHost ShellTest::make_host() {
  ShellHost host;
  host.version = "0.1.17";
  host.granted = main_window_grants();
  host.asset = [this](std::string_view path) -> std::optional<Asset> {
    // Both / and an unknown path such as /notes end at /index.html.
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
      // args and reply are copied because the thread may run after this callback has returned.
      workers_.emplace_back([args, reply] { reply(args); });
      return;
    }
    if (name == "fail") return reply(fail(args.value("text", std::string())));
    if (name == "drop") return;
    reply(fail("Unknown command: " + name));
  };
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Blocks until the next event source fires (a reply, a load step, a
    // JavaScript result), with a wake-up so the deadline is seen.
    guint tick = g_timeout_add(50, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // The tick may have fired and removed itself already, so its id is looked up first.
    GSource* s = g_main_context_find_source_by_id(nullptr, tick);
    if (s) g_source_destroy(s);
  }
  return true;
}

Json ShellTest::run_js(WebKitWebView* view, const std::string& body) {
  // The outcome comes back as JSON text with value or thrown. JSON.stringify drops undefined
  // members, so a script that returns nothing is given null.
  std::string wrapped =
      "try { const r = await (async () => {" + body +
      "})(); return JSON.stringify({ value: r === undefined ? null : r }); }"
      " catch (e) { return JSON.stringify({ thrown: typeof e === 'string' ? e : String(e) }); }";
  // Kept on the heap: a call that outlives the time limit still finishes.
  auto* call = new JsCall;
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<JsCall*>(data);
        GError* error = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) {
          c->error = error->message;
          g_error_free(error);
        } else {
          gchar* s = jsc_value_to_string(v);
          c->text = s;
          g_free(s);
          g_object_unref(v);
        }
        c->done = true;
      },
      call);
  if (!wait_until([&] { return call->done; })) {
    ADD_FAILURE() << "script never finished: " << body;
    return Json{{"script_error", "time-out"}};
  }
  std::unique_ptr<JsCall> finished(call);
  if (!finished->error.empty()) return Json{{"script_error", finished->error}};
  // With exceptions off, text that is not JSON gives a discarded value instead of a throw.
  return Json::parse(finished->text, nullptr, false);
}

std::vector<std::string> ShellTest::launched() {
  std::lock_guard lock(mutex_);
  return launched_;
}

}  // namespace lumra::shell::testing
