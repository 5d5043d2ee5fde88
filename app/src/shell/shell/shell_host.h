#pragma once
// What the window shell needs from the rest of the application. The core
// fills one ShellHost and hands it to run_shell(); the shell knows nothing of
// commands, state or the asset table beyond these few functions.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace lumra::shell {

// Window `main` as the manifest describes it.
struct WindowConfig {
  std::string label = "main";
  std::string title = "LUMRA AI";
  std::string start_page = "index.html";
  int width = 1200;
  int height = 800;
  int min_width = 900;
  int min_height = 600;
  bool resizable = true;
  // The window icon: 32 x 32 pixels, RGBA, 4,096 bytes; empty for none.
  std::string icon_rgba;
};

// One embedded file, already decompressed, with the type to serve it as
// and the headers to send with it.
struct Asset {
  std::string bytes;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers = {};
};

// One command call from the page: its name and either its argument object
// or, when the page sent a byte buffer (a Uint8Array or ArrayBuffer), those
// bytes with `args` left empty.
struct Invocation {
  std::string name;
  nlohmann::ordered_json args = nlohmann::ordered_json::object();
  std::optional<std::string> bytes;
};

// Answers one command exactly once, from any thread; the shell carries the
// answer back to the page on the main thread.
using Reply = std::function<void(Result<nlohmann::ordered_json>)>;

// Delivers one event to the page of window `main`; callable from any
// thread, in emission order. Does nothing once the shell has ended.
using EventEmitter = std::function<void(const std::string& name, const nlohmann::ordered_json& payload)>;

// Main thread only; valid while the shell runs (afterwards they fail with
// "The window shell has ended").
struct WindowOps {
  // The command `open_webview_url`: the web window for `url`; answers null.
  std::function<Result<nlohmann::ordered_json>(const std::string& url)> open_webview_url;
};

struct ShellHost {
  WindowConfig window;
  std::string product_name = "LUMRA AI";
  std::string version;
  std::string identifier = "ai.lumra.app";

  // Shell commands granted to window `main`, each as "module|command"
  // (for example "window|title", "fs|read_file").
  std::set<std::string> granted;

  // The application's own commands (everything not starting "plugin:").
  std::function<void(Invocation call, Reply reply)> invoke;

  // Resolves a request path of the app scheme ("/", "/assets/x.js",
  // "/chat") to the file to serve, or nothing.
  std::function<std::optional<Asset>(std::string_view path)> asset;

  // Called once on the main thread when the window exists, with the
  // emitter the application uses for its events.
  std::function<void(EventEmitter)> on_ready;

  // The window operations the application's own commands need: called
  // once on the main thread, right after `on_ready`. `open_webview_url` is
  // one of the application's commands like any other (it reaches `invoke`);
  // its body checks the arguments and calls `open_webview_url` on the main
  // thread.
  std::function<void(WindowOps)> on_window_ops;

  // The exit handling: runs once on the main thread after the last window
  // closed or on SIGINT/SIGTERM, before run_shell() returns.
  std::function<void()> on_exit;

  // Folder for the main window's persistent web data (local storage);
  // empty keeps it in memory only.
  std::string web_data_dir;

  // Hooks for outside effects; empty ones use the desktop's own.
  // Opens an already checked http/https/mailto address in the system browser.
  std::function<Status(const std::string& uri)> launch_uri;
  // Shows a native notification.
  std::function<Status(const std::string& title, const std::string& body)> notify;
  // Answers the file dialog instead of showing one: the chosen paths (empty
  // when cancelled). Receives the dialog's arguments.
  std::function<std::vector<std::string>(const nlohmann::ordered_json& args, bool save)> pick_files;
};

}  // namespace lumra::shell
