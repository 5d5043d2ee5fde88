#pragma once
// The commands that act on the desktop window (`open_webview_url`). The
// dispatcher checks their arguments as for every command; the bodies reach
// the window through what the window shell lends once window `main` exists.
// A run without a window (--headless) answers kNoWindowText.
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "dispatch/dispatcher.h"

namespace lumra::main {

inline constexpr const char* kNoWindowText =
    "open_webview_url needs the application window; this run has none (--headless)";

// The window operations the shell lends, called on its main thread (a
// command of mode now runs on the thread that delivers it, which for the
// window is the shell's main thread).
class WindowLink {
 public:
  using OpenWebviewUrl = std::function<Result<nlohmann::ordered_json>(const std::string& url)>;

  void attach(OpenWebviewUrl open_webview_url);
  dispatch::Answer open_webview_url(const std::string& url) const;

 private:
  mutable std::mutex mutex_;
  OpenWebviewUrl open_webview_url_;
};

// Declares the window commands, acting through `window`.
void register_window_commands(dispatch::CommandTable& table, std::shared_ptr<const WindowLink> window);

}  // namespace lumra::main
