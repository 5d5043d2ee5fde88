#pragma once
// The shell's own commands, grouped by plugin in registration order:
// shell (link opening), dialog, file system, updater, notification, plus
// the queries of the core modules (app, window, event). Each runs on the
// main thread after the permission check has passed.
#include <gtk/gtk.h>

#include "shell/fs_scope.h"
#include "shell/ipc_bridge.h"
#include "shell/permissions.h"
#include "shell/shell_host.h"

namespace lumra::shell {

struct PluginContext {
  const ShellHost& host;
  FsScope& scope;
  GtkWindow* window;  // window `main`, parent of dialogs
};

void run_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args, Responder respond);

// One module each; `respond` is called once.
void run_shell_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args, Responder respond);
void run_dialog_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args, Responder respond);
void run_fs_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args, Responder respond);
void run_notification_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args,
                             Responder respond);
void run_core_module(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args, Responder respond);

// The text argument `key`, or "missing field `key`".
Result<std::string> text_arg(const nlohmann::ordered_json& args, const char* key);

}  // namespace lumra::shell
