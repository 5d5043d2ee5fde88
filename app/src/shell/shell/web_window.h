#pragma once
// The web window (label `webview`): at most one at a time, reused by every
// later `open_webview_url`. It has no IPC bridge and no events, and keeps
// no data beyond its own life (an ephemeral web context).
#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "common/result.h"

namespace lumra::shell {

class WebWindow {
 public:
  // `on_open` / `on_closed` tell the owner that a window came or went.
  WebWindow(std::function<void()> on_open, std::function<void()> on_closed);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // The command `open_webview_url`: shows `url`, or the start page for
  // "lumra://web"; answers null. Only http and https addresses are shown.
  Result<nlohmann::ordered_json> open(const std::string& url);

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  void close();

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  void create(const std::string& address);

  std::function<void()> on_open_;
  std::function<void()> on_closed_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace lumra::shell
