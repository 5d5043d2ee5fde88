// Start-up and idle cost of `lumra-ai`, side by side with spawning the
// trivial program `true`:
//   - spawning `true` and waiting for it (the floor for any process);
//   - the usage text (`lumra-ai --bogus`) from spawn to exit;
//   - `--headless` with an empty library up to the first answered command:
//     process start, logging, manifest, store creation and migration, setup,
//     bridge, one POST /ipc round trip;
//   - the headless process 5 s after its first answer: resident and
//     anonymous memory and thread count (counters, read from /proc);
//   - with a display (run it under test_support/shared/with_display.sh),
//     the window: time until it is mapped on the display, until its first
//     paint (the page drawn: the window's pixels read back from the X
//     server no longer one colour), and the total proportional set size of
//     the application and its web processes 5 s after that paint, from each
//     process's smaps_rollup.
//   startup_bench [--benchmark_repetitions=N]   (LUMRA_APP_BINARY overrides the binary)
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/app_process.h"

// Last: Xlib's macros (Status, None, Bool) would rename words in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using lumra::testing::AppProcess;

// Spawns `argv` with its output dropped and waits for its exit.
bool spawn_and_wait(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid;
}

// "Key:   1234 kB" lines of a /proc file, in kB.
std::map<std::string, long> proc_fields(const std::string& path) {
  std::map<std::string, long> fields;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    fields[line.substr(0, colon)] = std::atol(line.c_str() + colon + 1);
  }
  return fields;
}

// `pid` and every process below it.
std::vector<pid_t> process_tree(pid_t pid) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    children[parent].push_back(std::stoi(name));
  }
  std::vector<pid_t> tree{pid};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (pid_t child : children[tree[i]]) tree.push_back(child);
  return tree;
}

void BM_SpawnTrue(benchmark::State& state) {
  for (auto _ : state)
    if (!spawn_and_wait({"true"})) state.SkipWithError("cannot spawn true");
}
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_UsageText(benchmark::State& state) {
  for (auto _ : state)
    if (!spawn_and_wait({AppProcess::binary(), "--bogus"})) state.SkipWithError("cannot spawn lumra-ai");
}
BENCHMARK(BM_UsageText)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_StartToFirstAnsweredCommand(benchmark::State& state) {
  for (auto _ : state) {
    lumra::testing::AppProcess app;  // returns once the bridge line is printed
    httplib::Client client("127.0.0.1", app.port());
    auto res = client.Post("/ipc/get_notes", {{"Authorization", "Bearer " + app.token()}}, "{}", "application/json");
    if (!res || res->status != 200) state.SkipWithError("no answer");
    state.PauseTiming();
    app.stop(SIGKILL);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstAnsweredCommand)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// One run: the counters are the figures; the time is the 5 s wait.
void BM_IdleHeadlessAfter5s(benchmark::State& state) {
  for (auto _ : state) {
    AppProcess app;
    httplib::Client client("127.0.0.1", app.port());
    auto res = client.Post("/ipc/get_notes", {{"Authorization", "Bearer " + app.token()}}, "{}", "application/json");
    if (!res || res->status != 200) state.SkipWithError("no answer");
    std::this_thread::sleep_for(std::chrono::seconds(5));
    auto status = proc_fields("/proc/" + std::to_string(app.pid()) + "/status");
    state.counters["rss_MB"] = status["VmRSS"] / 1024.0;
    state.counters["anon_MB"] = status["RssAnon"] / 1024.0;
    state.counters["threads"] = static_cast<double>(status["Threads"]);
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    app.stop(SIGKILL);
  }
}
BENCHMARK(BM_IdleHeadlessAfter5s)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The viewable top-level window titled "LUMRA AI", or 0.
Window find_window(Display* x) {
  Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, root, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      XWindowAttributes attributes;
      if (std::string(name) == "LUMRA AI" && XGetWindowAttributes(x, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// True once the window shows more than one colour: before the web view has
// drawn the page it is its background alone.
bool painted(Display* x, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, window, &attributes)) return false;
  XImage* image = XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool varied = false;
  for (int row = 0; row < attributes.height && !varied; row += 2)
    for (int column = 0; column < attributes.width && !varied; column += 2)
      varied = XGetPixel(image, column, row) != first;
  XDestroyImage(image);
  return varied;
}

void BM_WindowShownThenPss(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under test_support/shared/with_display.sh");
    return;
  }
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    state.SkipWithError("cannot open the display");
    return;
  }
  // A window that goes away between two requests is not an error here.
  XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto limit = start + std::chrono::seconds(30);
    AppProcess app({.env = {}, .args = {}, .wait_for_bridge = false});
    Window window = 0;
    while (!(window = find_window(x)) && Clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.counters["window_ms"] = since(start);
    // Each look reads the whole window back, so it looks every 10 ms: more
    // often, the reading takes CPU from the application it measures.
    while (window && !painted(x, window) && Clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state.counters["first_paint_ms"] = since(start);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double total = 0, web = 0;
    int processes = 0;
    for (pid_t pid : process_tree(app.pid())) {
      double pss = proc_fields("/proc/" + std::to_string(pid) + "/smaps_rollup")["Pss"] / 1024.0;
      total += pss;
      if (pid != app.pid()) web += pss;
      ++processes;
    }
    state.counters["pss_total_MB"] = total;
    state.counters["pss_web_MB"] = web;
    state.counters["processes"] = processes;
    app.stop(SIGKILL);
  }
  XCloseDisplay(x);
}
BENCHMARK(BM_WindowShownThenPss)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_NowCommandRoundTrip(benchmark::State& state) {
  lumra::testing::AppProcess app;
  httplib::Client client("127.0.0.1", app.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  httplib::Headers auth{{"Authorization", "Bearer " + app.token()}};
  for (auto _ : state) {
    auto res = client.Post("/ipc/get_pending_update", auth, "{}", "application/json");
    if (!res) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_NowCommandRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
