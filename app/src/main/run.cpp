#include "main/run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "assets/asset_table.h"
#include "bridge/bridge.h"
#include "main/command_families.h"
#include "main/desktop.h"
#include "dispatch/exit_handling.h"
#include "main/setup.h"
#include "manifest/context_thread.h"
#include "platform/fatal.h"
#include "platform/logging.h"
#include "platform/restart.h"

namespace lumra::main {
namespace {

int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  char byte = 1;
  ssize_t ignored = write(stop_pipe[1], &byte, 1);
  (void)ignored;
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed) end the headless run
// through the exit handling. A
// handler writes to a pipe, so no signal mask is inherited by the
// children the application starts.
void catch_stop_signals() {
  if (pipe2(stop_pipe, O_CLOEXEC) != 0) platform::fatal("cannot create the stop pipe");
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void wait_for_stop_signal() {
  char byte;
  while (read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

void print_usage() {
  std::printf(
      "Usage: lumra-ai [--headless]\n\n"
      "  --headless  run without a window; the interface is served on a loopback\n"
      "              address (LUMRA_BRIDGE_PORT, default any free port) and the\n"
      "              address and access token are written to bridge.json in the\n"
      "              application data folder\n");
}

// Ends a headless run the way a stopped one ends: the model processes
// freed, no wait for worker threads (the start-up task's retries would hold
// a refused start for seconds).
[[noreturn]] void end_headless(int status) {
  dispatch::on_exit();
  std::fflush(nullptr);
  std::_Exit(status);
}

int run_headless(const manifest::AppContext& context, const std::function<void(state::AppHandle)>& on_setup) {
  catch_stop_signals();
  state::Runtime runtime;
  dispatch::Dispatcher dispatcher(build_command_table(), runtime);
  auto app = app_setup(dispatcher, default_setup_hooks());
  if (!app) platform::fatal("Failed to setup app: " + app.error());
  if (on_setup) on_setup(*app);

  auto options = bridge::options_from_env(app->state->data_dir);
  if (!options) {
    std::fprintf(stderr, "%s\n", options.error().c_str());
    end_headless(2);
  }
  bridge::Bridge server(dispatcher, context.assets, app->state->events, *options);
  if (auto started = server.start(); !started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    end_headless(1);
  }
  std::printf("LUMRA bridge listening on %s\n", server.url().c_str());
  if (isatty(STDOUT_FILENO)) {
    // Someone at a terminal wants the address to open; a log file or a
    // test harness reads the token from bridge.json instead.
    std::printf("Open in a browser: %s#token=%s\n", server.url().c_str(), server.token().c_str());
  }
  std::fflush(stdout);

  wait_for_stop_signal();
  server.stop();
  // Worker threads may still be inside long tasks; nothing is left to save.
  end_headless(0);
}

}  // namespace

int run(int argc, char** argv, const std::function<void(state::AppHandle)>& on_setup) {
  // Before anything can replace the executable: a restart starts this one.
  platform::record_process_start(argc, argv);
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--headless") {
      headless = true;
    } else if (arg == "--help" || arg == "-h") {
      print_usage();
      return 0;
    } else {
      std::fprintf(stderr, "lumra-ai: unknown option %s\n", argv[i]);
      print_usage();
      return 2;
    }
  }

  if (auto installed = log::install(log::options_from_env()); !installed) platform::fatal(installed.error());

  manifest::AppContext context = manifest::build_on_context_thread(
      [] { return manifest::build_app_context(assets::embedded_assets()); });

  if (headless) return run_headless(context, on_setup);
  if (has_display()) return run_desktop(context, on_setup);
  std::fprintf(stderr, "lumra-ai: no display found (DISPLAY, WAYLAND_DISPLAY); start it with --headless\n");
  return 2;
}

}  // namespace lumra::main
