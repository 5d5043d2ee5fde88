#pragma once
// The desktop window shell on GTK 3 and WebKitGTK: window `main` with the
// embedded interface, its IPC bridge and events, the shell's plugins and
// the web window.
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/ipc_bridge.h"
#include "shell/shell_host.h"

namespace lumra::shell {

class Shell {
 public:
  // Opens window `main` on its start page. GTK must be initialised on
  // this thread, which becomes the shell's main thread.
  static Result<std::unique_ptr<Shell>> open(ShellHost host);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  GtkWindow* main_window() const { return window_; }
  WebKitWebView* main_view() const { return view_; }
  GtkWindow* web_window() const;
  WebKitWebView* web_view() const;

  // The emitter of events into window `main` (any thread).
  EventEmitter emitter();

  // The command `open_webview_url` (main thread).
  Result<nlohmann::ordered_json> open_webview_url(const std::string& url);

  // True once the bridge of the shown document reported itself.
  bool bridge_ready() const { return bridge_ready_; }

  // Closes every window; `on_last_window_closed` follows.
  void close_all();
  int open_windows() const { return windows_; }
  std::function<void()> on_last_window_closed;

  // Runs the host's exit handling once.
  void run_exit_handler();

 private:
  struct Private;
  explicit Shell(ShellHost host);
  void build_window();
  void route(Invocation call, Responder respond);
  bool page_is_local() const;
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  void window_opened();
  void window_closed();

  std::unique_ptr<Private> p_;
  std::shared_ptr<Shell*> self_;  // what WindowOps hold; emptied when the shell goes
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int windows_ = 0;
  bool bridge_ready_ = false;
  bool exited_ = false;
  bool closing_ = false;
  guint close_timer_ = 0;
  GCancellable* close_call_ = nullptr;  // cancelled when the shell goes first  // the page is saving before window `main` closes
};

// The whole life of the window shell: initialises GTK, opens window `main`,
// hands the emitter to the host, runs the event loop until the last window
// closes or SIGINT/SIGTERM arrives, runs the exit handling and answers the
// process exit status.
int run_shell(ShellHost host);

}  // namespace lumra::shell
