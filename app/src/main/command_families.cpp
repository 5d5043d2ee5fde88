#include "main/command_families.h"

#include <memory>

#include "charts/chart_commands.h"
#include "commands/app_shell/register.h"
#include "commands/chat/turn/chat_commands.h"
#include "commands/tools/image_edit_commands.h"
#include "commands/workspace/register.h"
#include "files/file_commands.h"
#include "generation/generation_commands.h"
#include "mlx/runtime_commands.h"
#include "updater/register.h"
#include "voice/voice_commands.h"
#include "web/web_commands.h"

namespace lumra::main {

// The one list of command families: each declares its commands with their
// bodies, and the order here is the catalogue's (the interface's command
// list and the catalogue's golden file follow it).
dispatch::CommandTable build_command_table(std::shared_ptr<const WindowLink> window) {
  dispatch::CommandTable table;
  app_shell::register_diag_commands(table);
  chat::turn::register_cancel_chat_command(table);
  app_shell::register_small_shell_commands(table);
  app_shell::register_app_files_commands(table);
  register_window_commands(table, std::move(window));
  updater::register_update_commands(table);
  mlx::register_runtime_commands(table);
  voice::register_voice_commands(table);
  chat::turn::register_chat_commands(table);
  web::register_web_commands(table);
  files::register_file_commands(table);
  generation::register_image_generation_command(table);
  charts::register_chart_commands(table);
  generation::register_diagram_generation_command(table);
  tools::register_image_edit_commands(table);
  workspace::register_workspace_commands(table);
  return table;
}

namespace {

// Built once for its declarations; its bodies are never called.
const dispatch::CommandTable& declared_commands() {
  static const dispatch::CommandTable table = build_command_table();
  return table;
}

}  // namespace

std::span<const dispatch::CommandInfo> command_catalog() { return declared_commands().catalog(); }

const dispatch::CommandInfo* find_command_info(std::string_view name) { return declared_commands().info(name); }

}  // namespace lumra::main
