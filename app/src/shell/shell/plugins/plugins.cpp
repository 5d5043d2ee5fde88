/*
 * Hands a shell command that has passed the permission check to the module that carries it out,
 * and reads text arguments for those modules.
 */
#include "shell/plugins/plugins.h"

namespace lumra::shell {

Result<std::string> text_arg(const nlohmann::ordered_json& args, const char* key) {
  auto it = args.find(key);
  // An explicit null counts as missing; a value of another type gets its own message.
  if (it == args.end() || it->is_null()) return fail(std::string("missing field `") + key + "`");
  if (!it->is_string()) return fail(std::string("invalid type for `") + key + "`: expected a string");
  return it->get<std::string>();
}

void run_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args, Responder respond) {
  const std::string& m = cmd.module;
  if (m == "shell") return run_shell_plugin(ctx, cmd, args, std::move(respond));
  if (m == "dialog") return run_dialog_plugin(ctx, cmd, args, std::move(respond));
  if (m == "fs") return run_fs_plugin(ctx, cmd, args, std::move(respond));
  if (m == "notification") return run_notification_plugin(ctx, cmd, args, std::move(respond));
  // The backend drives updates through its own commands.
  if (m == "updater") return respond(fail(unsupported_text(cmd.full_name)));
  // Every other module name ends up here, and unknown ones are answered as unsupported.
  run_core_module(ctx, cmd, args, std::move(respond));
}

}  // namespace lumra::shell
