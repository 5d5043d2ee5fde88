// How fast events and command answers cross the bridge: the chat streams
// its deltas as events, and the page must never be the bottleneck.
// Run under a display: tests/with_display.sh ./lumra_shell_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "shell/permissions.h"
#include "shell/shell.h"

namespace {

using Json = nlohmann::ordered_json;

struct Page {
  std::unique_ptr<lumra::shell::Shell> shell;

  bool open() {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    lumra::shell::ShellHost host;
    host.granted = lumra::shell::main_window_grants();
    host.asset = [](std::string_view) -> std::optional<lumra::shell::Asset> {
      return lumra::shell::Asset{"<!DOCTYPE html><title>bench</title>", "text/html"};
    };
    host.invoke = [](lumra::shell::Invocation call, lumra::shell::Reply reply) { reply(call.args); };
    auto opened = lumra::shell::Shell::open(std::move(host));
    if (!opened) return false;
    shell = std::move(*opened);
    return spin([&] { return shell->bridge_ready(); });
  }

  template <class F>
  bool spin(F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, TRUE);
    }
    return true;
  }

  // Runs `body` in the page and waits for its answer text.
  std::string js(const std::string& body) {
    struct Call {
      bool done = false;
      std::string text;
    };
    auto* call = new Call;
    webkit_web_view_call_async_javascript_function(
        shell->main_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* src, GAsyncResult* res, gpointer d) {
          auto* c = static_cast<Call*>(d);
          if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, nullptr)) {
            gchar* s = jsc_value_to_string(v);
            c->text = s;
            g_free(s);
            g_object_unref(v);
          }
          c->done = true;
        },
        call);
    spin([&] { return call->done; });
    std::string out = call->text;
    delete call;
    return out;
  }
};

Page& page() {
  static Page p;
  return p;
}

// A burst of chat deltas of 40 characters each, until the page has them all.
void BM_EventBurst(benchmark::State& state) {
  Page& p = page();
  if (!p.shell && !p.open()) return state.SkipWithError("no display");
  // One listener for every run of this function.
  static bool listening = false;
  if (!listening)
    p.js("await window.__LUMRA_IPC__.listen('chat-event', () => { window.__n++; }); return 0;");
  listening = true;
  p.js("window.__n = 0; return 0;");
  auto emit = p.shell->emitter();
  const int count = static_cast<int>(state.range(0));
  Json delta = {{"tab_id", "t"}, {"event_type", "delta"}, {"content", std::string(40, 'x')}};
  long long target = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) emit("chat-event", delta);
    target += count;
    std::string want = std::to_string(target);
    // Each look runs the main loop until the page answers, so the events
    // queued before it are delivered first.
    while (p.js("return String(window.__n);") != want) {
      if (std::stoll(p.js("return String(window.__n);")) > target) return state.SkipWithError("events duplicated");
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EventBurst)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// One command's round trip, page to host and back.
void BM_InvokeRoundTrip(benchmark::State& state) {
  Page& p = page();
  if (!p.shell && !p.open()) return state.SkipWithError("no display");
  for (auto _ : state)
    benchmark::DoNotOptimize(p.js("return JSON.stringify(await window.__LUMRA_IPC__.invoke('kv_get', {key: 'k'}));"));
}
BENCHMARK(BM_InvokeRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
