/*
 * Answers the page's questions about the application and window `main`. run_core_module picks a
 * lookup by module name, and each lookup returns an empty optional for a command it does not know,
 * which becomes the "not supported" answer. Nearly everything here only reads state;
 * internal_toggle_maximize is the one command that changes the window.
 */
#include <webkit2/webkit2.h>

#include <optional>

#include "shell/plugins/plugins.h"

namespace lumra::shell {
namespace {

std::optional<Answer> app_query(PluginContext& ctx, const std::string& c) {
  if (c == "version") return Answer{ctx.host.version};
  if (c == "name") return Answer{ctx.host.product_name};
  if (c == "identifier") return Answer{ctx.host.identifier};
  // The version of the WebKit library loaded at run time, which can differ from the one compiled
  // against.
  if (c == "shell_version")
    return Answer{std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                  "." + std::to_string(webkit_get_micro_version())};
  if (c == "supports_multiple_windows") return Answer{true};
  return std::nullopt;
}

std::optional<Answer> window_query(PluginContext& ctx, const std::string& c) {
  GtkWindow* w = ctx.window;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  // Before the window is realized there is no GdkWindow; a zero state then reads as not maximized,
  // minimized or fullscreen.
  GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  auto size = [&](bool outer) {
    int width = 0, height = 0;
    // The frame extents include the window manager's decorations. Without a GdkWindow the outer
    // size falls back to the inner one.
    if (outer && gdk) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      width = frame.width, height = frame.height;
    } else {
      gtk_window_get_size(w, &width, &height);
    }
    // GTK measures in logical pixels and the page gets device pixels: 800 x 600 at scale 2 is
    // answered as 1600 x 1200.
    return nlohmann::ordered_json{{"width", width * scale}, {"height", height * scale}};
  };
  // GTK returns null for a window that has no title.
  if (c == "title") return Answer{gtk_window_get_title(w) ? gtk_window_get_title(w) : ""};
  if (c == "inner_size") return Answer{size(false)};
  if (c == "outer_size") return Answer{size(true)};
  if (c == "scale_factor") return Answer{scale};
  if (c == "is_maximized") return Answer{bool(state & GDK_WINDOW_STATE_MAXIMIZED)};
  if (c == "is_minimized") return Answer{bool(state & GDK_WINDOW_STATE_ICONIFIED)};
  if (c == "is_fullscreen") return Answer{bool(state & GDK_WINDOW_STATE_FULLSCREEN)};
  // gboolean is an int, so the cast is what makes this a bool and not a number.
  if (c == "is_focused") return Answer{bool(gtk_window_is_active(w))};
  if (c == "is_visible") return Answer{bool(gtk_widget_get_visible(GTK_WIDGET(w)))};
  if (c == "is_decorated") return Answer{bool(gtk_window_get_decorated(w))};
  if (c == "is_resizable") return Answer{bool(gtk_window_get_resizable(w))};
  if (c == "is_maximizable" || c == "is_minimizable" || c == "is_closable" || c == "is_enabled")
    return Answer{true};
  if (c == "is_always_on_top") return Answer{false};
  if (c == "internal_toggle_maximize") {
    if (state & GDK_WINDOW_STATE_MAXIMIZED)
      gtk_window_unmaximize(w);
    else
      gtk_window_maximize(w);
    // An Answer without a value still fills the optional, which keeps "done" apart from "unknown
    // command".
    return Answer{};
  }
  return std::nullopt;
}

}  // namespace

void run_core_module(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json&, Responder respond) {
  std::optional<Answer> answer;
  if (cmd.module == "app") answer = app_query(ctx, cmd.command);
  if (cmd.module == "window") answer = window_query(ctx, cmd.command);
  // The bridge keeps the page's event listeners itself; nothing to register.
  if (cmd.module == "event" && (cmd.command == "listen" || cmd.command == "unlisten")) answer = Answer{};
  if (!answer) return respond(fail(unsupported_text(cmd.full_name)));
  respond(std::move(*answer));
}

}  // namespace lumra::shell
