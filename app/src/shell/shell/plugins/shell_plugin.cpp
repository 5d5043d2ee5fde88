/*
 * Opens a link in the system's default application, through the host's launch_uri when it is set
 * and through GIO otherwise.
 */
#include <gio/gio.h>

#include "shell/links.h"
#include "shell/plugins/plugins.h"

namespace lumra::shell {

void run_shell_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args,
                      Responder respond) {
  if (cmd.command != "open") return respond(fail(unsupported_text(cmd.full_name)));
  auto path = text_arg(args, "path");
  if (!path) return respond(fail(path.error()));
  // Comes before both ways of opening, so neither is given an address that the link check refused.
  if (auto ok = check_external_link(*path); !ok) return respond(fail(ok.error()));
  if (ctx.host.launch_uri) {
    auto launched = ctx.host.launch_uri(*path);
    return launched ? respond(Answer{}) : respond(fail(launched.error()));
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(path->c_str(), nullptr, &error)) {
    // The message must be copied before the error that owns it is freed.
    std::string message = error ? error->message : "could not open the address";
    g_clear_error(&error);
    return respond(fail(message));
  }
  respond(Answer{});
}

}  // namespace lumra::shell
