/*
 * Shows desktop notifications through libnotify, or through the host's own hook when it has one.
 * The permission commands do not ask the user: they report whether notifications can be shown, and
 * show makes the same test before it sends one.
 */
#include <libnotify/notify.h>

#include "shell/plugins/plugins.h"

namespace lumra::shell {
namespace {

// Granted means a notification server is there to show them.
// Asked once per run: the question goes over the session bus and every
// page load asks it.
bool notifications_available(const ShellHost& host) {
  // Tested ahead of the cached value, so with a hook the session bus is not asked.
  if (host.notify) return true;
  static const bool available = [] {
    if (!notify_is_initted() && !notify_init("LUMRA AI")) return false;
    GList* caps = notify_get_server_caps();
    // An empty list is null in GLib, so a server that cannot be reached and one that names no
    // capabilities both count as unavailable.
    bool ok = caps != nullptr;
    g_list_free_full(caps, g_free);
    return ok;
  }();
  return available;
}

Status show(const ShellHost& host, const std::string& title, const std::string& body) {
  if (host.notify) return host.notify(title, body);
  if (!notifications_available(host)) return fail("Notifications are not available");
  // An empty body is passed as null, meaning a notification with a title alone.
  NotifyNotification* n = notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
  GError* error = nullptr;
  bool ok = notify_notification_show(n, &error);
  // The server does the displaying, so the local object can go as soon as the request is made.
  g_object_unref(n);
  if (!ok) {
    std::string message = error ? error->message : "could not show the notification";
    g_clear_error(&error);
    return fail(message);
  }
  return {};
}

}  // namespace

void run_notification_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args,
                             Responder respond) {
  const std::string& c = cmd.command;
  if (c == "is_permission_granted") return respond(Answer{notifications_available(ctx.host)});
  if (c == "request_permission" || c == "permission_state")
    return respond(Answer{notifications_available(ctx.host) ? "granted" : "denied"});
  if (c == "notify" || c == "show") {
    // The options may come wrapped ({options: {...}}) or flat.
    const nlohmann::ordered_json& opts = args.contains("options") && args["options"].is_object() ? args["options"] : args;
    std::string title = opts.value("title", std::string());
    std::string body = opts.value("body", std::string());
    // A missing title was read as an empty one above, so both get this error.
    if (title.empty()) return respond(fail("missing field `title`"));
    auto shown = show(ctx.host, title, body);
    return shown ? respond(Answer{}) : respond(fail(shown.error()));
  }
  respond(fail(unsupported_text(cmd.full_name)));
}

}  // namespace lumra::shell
