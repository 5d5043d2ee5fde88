#include "lib/command_families.h"

#include <memory>

#include "charts/chart_commands.h"
#include "commands/app_shell/register.h"
#include "commands/chat/turn/chat_commands.h"
#include "commands/tools/image_edit_commands.h"
#include "commands/workspace/register.h"
#include "files/file_commands.h"
#include "generation/generation_commands.h"
#include "lib/window_commands.h"
#include "mlx/runtime_commands.h"
#include "updater/register.h"
#include "voice/voice_commands.h"
#include "web/web_commands.h"

namespace lumra::lib {

// The one list of command families: each registers its bodies with one
// call, and every name of the catalogue gets a body here.
CommandTable build_command_table() {
  CommandTable table;
  // Without a window until the desktop run lends one.
  register_window_commands(table, std::make_shared<WindowLink>());
  mlx::register_runtime_commands(table);
  workspace::register_workspace_commands(table);
  voice::register_voice_commands(table);
  app_shell::register_app_files_commands(table);
  app_shell::register_small_shell_commands(table);
  updater::register_update_commands(table);
  chat::turn::register_chat_commands(table);
  tools::register_image_edit_commands(table);
  files::register_file_commands(table);
  web::register_web_commands(table);
  charts::register_chart_commands(table);
  generation::register_generation_commands(table);
  return table;
}

}  // namespace lumra::lib
