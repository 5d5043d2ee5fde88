/*
 * Owns window `main` with its web view and answers the page's calls. Shell::open builds the
 * window, then gives the host an event emitter and, if it wants them, the window operations. A
 * call from the page arrives in route, which answers it itself, runs a plugin or forwards it to
 * the host's invoke. Closing goes through on_delete, which lets the page finish, and then the
 * "destroy" handler, which clears the pointers that other methods test. run_shell ties this to a
 * main loop that quits when the count of open windows reaches zero.
 */
#include "shell/shell.h"

#include <glib-unix.h>
#include <spdlog/spdlog.h>

#include <csignal>

#include "shell/app_scheme.h"
#include "shell/bridge_script.h"
#include "shell/downloads.h"
#include "shell/event_channel.h"
#include "shell/fs_scope.h"
#include "shell/navigation.h"
#include "shell/permissions.h"
#include "shell/plugins/plugins.h"
#include "shell/web_window.h"

namespace lumra::shell {

// Several members are handed out by address: the scheme handler gets `assets`, the IPC handler
// `router` and the navigation policy `opener`. They must therefore stay in place as long as the
// web view can call back.
struct Shell::Private {
  explicit Private(ShellHost h) : host(std::move(h)), scope(g_get_home_dir()) {}
  ShellHost host;
  FsScope scope;
  AssetLookup assets;
  CommandRouter router;
  ExternalOpener opener;
  WebKitUserContentManager* content = nullptr;
  // Zero means that no handler is connected.
  gulong ipc_handler = 0;
  std::shared_ptr<EventChannel> events;
  std::unique_ptr<WebWindow> web;
};

Shell::Shell(ShellHost host) : p_(std::make_unique<Private>(std::move(host))) {}

Shell::~Shell() {
  // Comes first so that window operations still held by the host find the shell ended.
  self_.reset();
  if (close_call_) {
    // The pending call then finishes with a "cancelled" error, and its callback returns without
    // touching the Shell pointer it was given.
    g_cancellable_cancel(close_call_);
    g_object_unref(close_call_);
  }
  p_->web.reset();
  // Runs the "destroy" handler, which still uses the event channel and the window count, so p_ has
  // to be intact here.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  if (p_->content) {
    // The handler was installed with the address of p_->router, and others may still hold a
    // reference to the content manager.
    if (p_->ipc_handler) g_signal_handler_disconnect(p_->content, p_->ipc_handler);
    g_object_unref(p_->content);
  }
  if (p_->events) p_->events->close();
}

Result<std::unique_ptr<Shell>> Shell::open(ShellHost host) {
  if (!host.asset) return fail("the shell needs an asset lookup");
  std::unique_ptr<Shell> shell(new Shell(std::move(host)));
  shell->build_window();
  // Must follow build_window, which creates the event channel that the emitter comes from.
  if (shell->p_->host.on_ready) shell->p_->host.on_ready(shell->emitter());
  if (shell->p_->host.on_window_ops) {
    // The host may keep the operations longer than the shell lives. They hold only a weak pointer
    // to this token, so a late call gets an error in place of a dangling pointer.
    shell->self_ = std::make_shared<Shell*>(shell.get());
    std::weak_ptr<Shell*> weak = shell->self_;
    WindowOps ops;
    ops.open_webview_url = [weak](const std::string& url) -> Result<nlohmann::ordered_json> {
      auto self = weak.lock();
      if (!self || !*self) return fail("The window shell has ended");
      // GTK is not thread-safe: a caller off the main thread is a fault of
      // the host, answered instead of acted on.
      if (!g_main_context_is_owner(g_main_context_default()))
        return fail("open_webview_url must run on the window's main thread");
      return (*self)->open_webview_url(url);
    };
    shell->p_->host.on_window_ops(std::move(ops));
  }
  return shell;
}

GtkWindow* Shell::web_window() const { return p_->web ? p_->web->window() : nullptr; }
WebKitWebView* Shell::web_view() const { return p_->web ? p_->web->view() : nullptr; }
EventEmitter Shell::emitter() { return p_->events->emitter(); }

Result<nlohmann::ordered_json> Shell::open_webview_url(const std::string& url) { return p_->web->open(url); }

bool Shell::page_is_local() const {
  // With no view, or before an address is set, the page counts as not local and its calls are
  // refused.
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && is_app_uri(uri);
}

void Shell::route(Invocation call, Responder respond) {
  const std::string& cmd = call.name;
  const nlohmann::ordered_json& args = call.args;
  // Only the app's own page may talk to the backend at all.
  if (!page_is_local()) return respond(fail(refusal_text(cmd)));
  // Handled ahead of the permission check, so the bridge's own signal needs no grant.
  if (cmd == kReadyCommand) {
    bridge_ready_ = true;
    p_->events->set_ready(true);
    return respond(Answer{});
  }
  try {
    if (auto shell_cmd = parse_shell_command(cmd)) {
      // The page was found to be local at the top of this method, hence the constant true.
      if (auto allowed = check_permission(p_->host.granted, *shell_cmd, p_->host.window.label, true); !allowed)
        return respond(fail(allowed.error()));
      PluginContext ctx{p_->host, p_->scope, window_};
      return run_plugin(ctx, *shell_cmd, args, std::move(respond));
    }
  } catch (const std::exception& e) {
    return respond(fail(e.what()));
  }
  if (!p_->host.invoke) return respond(fail("Unknown command: " + cmd));
  // `cmd` and `args` refer into `call`, so they must not be used once it has been moved. The
  // responder is copied into the callback, which lets the host answer after this method has
  // returned.
  p_->host.invoke(std::move(call), [respond](Result<nlohmann::ordered_json> r) {
    if (!r) return respond(fail(r.error()));
    respond(Answer(r.value()));
  });
}

// Counts window `main` and the windows reported by WebWindow alike, so closing one while the other
// is open keeps the program running.
void Shell::window_opened() { ++windows_; }

void Shell::window_closed() {
  if (--windows_ == 0 && on_last_window_closed) on_last_window_closed();
}

void Shell::build_window() {
  const WindowConfig& cfg = p_->host.window;
  p_->assets = p_->host.asset;
  p_->router = [this](Invocation call, Responder respond) { route(std::move(call), std::move(respond)); };
  // No call from the page is waiting for a result here, so a failure is only logged.
  p_->opener = [this](const std::string& uri) {
    if (p_->host.launch_uri) {
      if (auto r = p_->host.launch_uri(uri); !r) spdlog::warn("could not open {}: {}", uri, r.error());
      return;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      spdlog::warn("could not open {}: {}", uri, error ? error->message : "");
      g_clear_error(&error);
    }
  };
  p_->web = std::make_unique<WebWindow>([this] { window_opened(); }, [this] { window_closed(); });

  // Without a data directory the session is ephemeral: cookies and storage stay in memory and are
  // lost at exit.
  WebKitWebsiteDataManager* data =
      p_->host.web_data_dir.empty()
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", p_->host.web_data_dir.c_str(),
                                            "base-cache-directory", (p_->host.web_data_dir + "/cache").c_str(),
                                            nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager.
  g_object_unref(data);
  // Must be in place before the start page is loaded, since that address uses the app's scheme.
  register_app_scheme(context, &p_->assets);

  p_->content = webkit_user_content_manager_new();
  std::string allow = std::string(kAppOrigin) + "/*";
  // Restricts the script to pages of the app's origin. It is injected in the top frame only and at
  // document start, so the bridge exists before the page's own scripts run.
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(p_->content, script);
  webkit_user_script_unref(script);
  p_->ipc_handler = install_ipc_handler(p_->content, &p_->router);

  // Software rendering: the interface is text and simple shapes, and the
  // GPU compositing path cost the web process about 95 MB proportional set
  // size (213 -> 120 MB) with the same drawn page. The cache model, page
  // cache, media/WebGL/WebAudio switches and memory-pressure limits were
  // measured too and changed nothing beyond noise, so they stay at WebKit's
  // defaults.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The context and the content manager can only be set while the view is constructed, which is
  // why it is made with g_object_new.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       p_->content, "settings", settings, nullptr));
  g_object_unref(settings);
  // The view now holds the references it needs; the one on p_->content is kept for the destructor.
  g_object_unref(context);
  p_->events = std::make_shared<EventChannel>(view_);
  install_navigation_policy(view_, &p_->opener);
  install_downloads(webkit_web_view_get_context(view_), p_->events->emitter());
  // A crashed web process would leave a blank window: start the page anew.
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
                     // The program ended the process itself, so this is no crash to recover from.
                     if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
                     spdlog::error("the interface's web process ended ({}); reloading", static_cast<int>(reason));
                     webkit_web_view_reload(view);
                   }),
                   nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer data) {
                     auto* self = static_cast<Shell*>(data);
                     // A new document, after a reload too, has no working bridge until it sends
                     // the ready command. Until then on_delete must not wait for the page.
                     if (ev == WEBKIT_LOAD_STARTED) {
                       self->bridge_ready_ = false;
                       self->p_->events->set_ready(false);
                     }
                   }),
                   this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, cfg.title.c_str());
  gtk_window_set_default_size(window_, cfg.width, cfg.height);
  GdkGeometry hints{};
  hints.min_width = cfg.min_width;
  hints.min_height = cfg.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, cfg.resizable);
  // The icon must be exactly 32 x 32 RGBA, which is 4096 bytes with rows of 128; data of another
  // size is ignored, as reading it with these dimensions would run past its end or distort it.
  if (cfg.icon_rgba.size() == 32 * 32 * 4) {
    GBytes* bytes = g_bytes_new(cfg.icon_rgba.data(), cfg.icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
    g_bytes_unref(bytes);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  // Every way of closing ends here. The timer goes first, so that it cannot fire for a shell that
  // is gone, and the pointers are cleared before window_closed, which may end the main loop.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<Shell*>(data);
                     if (self->close_timer_) g_source_remove(self->close_timer_);
                     self->close_timer_ = 0;
                     self->p_->events->close();
                     self->window_ = nullptr;
                     self->view_ = nullptr;
                     self->window_closed();
                   }),
                   this);
  window_opened();

  std::string start = std::string(kAppOrigin) + "/" + cfg.start_page;
  webkit_web_view_load_uri(view_, start.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void Shell::close_all() {
  if (p_->web) p_->web->close();
  // Raises the same "delete-event" as the user's close button, so the page gets its chance to save
  // here as well.
  if (window_) gtk_window_close(window_);
}

// Closing window `main` first lets the page save what it holds (WebKit
// does not send the page its leaving events when the window is destroyed),
// then destroys the window; a page that never answers delays it by 3 s.
gboolean Shell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  // A second attempt while the page is still saving is swallowed and starts no second timer or
  // call. Returning TRUE keeps GTK from destroying the window by itself.
  if (self->closing_) return TRUE;
  self->closing_ = true;
  // Called directly when there is nothing to wait for and as the timeout otherwise; the window may
  // already be gone by then.
  auto destroy = +[](gpointer d) -> gboolean {
    auto* s = static_cast<Shell*>(d);
    if (s->window_) gtk_widget_destroy(GTK_WIDGET(s->window_));
    return G_SOURCE_REMOVE;
  };
  // Without a ready bridge there is no page that could answer, so waiting would only delay the
  // close.
  if (!self->bridge_ready_) {
    destroy(self);
    return TRUE;
  }
  self->close_timer_ = g_timeout_add(3000, destroy, self);
  // Kept in a member so that the destructor can cancel a call that is still running.
  self->close_call_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(
      self->view_, "return await window.__LUMRA_IPC__.__beforeClose();", -1, nullptr, nullptr, nullptr,
      self->close_call_,
      [](GObject* view, GAsyncResult* result, gpointer d) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) g_object_unref(value);
        // Only cancellation stops the close. If the page's function throws, the window is still
        // destroyed, as it is after a normal answer.
        bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        if (cancelled) return;  // the shell is gone
        auto* s = static_cast<Shell*>(d);
        if (s->close_timer_) g_source_remove(s->close_timer_);
        s->close_timer_ = 0;
        // Null when the timeout came first and has already destroyed the window.
        if (s->window_) gtk_widget_destroy(GTK_WIDGET(s->window_));
      },
      self);
  return TRUE;
}

void Shell::run_exit_handler() {
  // The flag is set before the host is called, so on_exit runs at most once even if it leads back
  // here.
  if (exited_) return;
  exited_ = true;
  if (p_->host.on_exit) p_->host.on_exit();
}

int run_shell(ShellHost host) {
  if (!gtk_init_check(nullptr, nullptr)) {
    spdlog::error("cannot open the display; the window shell needs one");
    return 1;
  }
  // The stop signals are caught before the window exists, so a stop asked
  // for during start-up still passes through the exit handling; they are
  // acted on once the loop runs.
  std::unique_ptr<Shell> shell;
  // The data is the address of the `shell` variable, which is still empty while the window is
  // being opened. Keeping the source lets a repeated signal be handled too.
  auto on_signal = +[](gpointer data) -> gboolean {
    if (auto& s = *static_cast<std::unique_ptr<Shell>*>(data)) s->close_all();
    return G_SOURCE_CONTINUE;
  };
  guint sigint = g_unix_signal_add(SIGINT, on_signal, &shell);
  guint sigterm = g_unix_signal_add(SIGTERM, on_signal, &shell);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The loop is not running yet, so a signal caught from here on stays pending until it is.
  auto opened = Shell::open(std::move(host));
  if (!opened) {
    spdlog::error("window shell: {}", opened.error());
    g_source_remove(sigint);
    g_source_remove(sigterm);
    g_main_loop_unref(loop);
    return 1;
  }
  shell = std::move(*opened);
  shell->on_last_window_closed = [loop] { g_main_loop_quit(loop); };
  g_main_loop_run(loop);
  g_source_remove(sigint);
  g_source_remove(sigterm);
  // The loop has ended but the Shell still exists, so the host can finish its work before the
  // teardown.
  shell->run_exit_handler();
  // Must come before the loop is released: destroying a window that is still open calls
  // on_last_window_closed, which uses the loop.
  shell.reset();
  g_main_loop_unref(loop);
  return 0;
}

}  // namespace lumra::shell
