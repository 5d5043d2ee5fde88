#include "lib/command_families.h"

#include <memory>

#include "lib/window_commands.h"

#ifdef LUMRA_WITH_MLX
#include "mlx/runtime_commands.h"
#endif
#ifdef LUMRA_WITH_WORKSPACE_COMMANDS
#include "commands/workspace/register.h"
#endif
#ifdef LUMRA_WITH_VOICE
#include "voice/voice_commands.h"
#endif
#ifdef LUMRA_WITH_APP_SHELL_COMMANDS
#include "commands/app_shell/register.h"
#endif
#ifdef LUMRA_WITH_UPDATER
#include "updater/register.h"
#endif

namespace lumra::lib {

CommandTable build_command_table() {
  CommandTable table;
  // Each command family registers its bodies here with one call, e.g.
  // register_workspace_commands(table). Names without a body answer
  // "Command not available yet: {name}".
  // Without a window until the desktop run lends one.
  register_window_commands(table, std::make_shared<WindowLink>());
#ifdef LUMRA_WITH_MLX
  mlx::register_runtime_commands(table);
#endif
#ifdef LUMRA_WITH_WORKSPACE_COMMANDS
  workspace::register_workspace_commands(table);
#endif
#ifdef LUMRA_WITH_VOICE
  voice::register_voice_commands(table);
#endif
#ifdef LUMRA_WITH_APP_SHELL_COMMANDS
  app_shell::register_app_files_commands(table);
  app_shell::register_small_shell_commands(table);
#endif
#ifdef LUMRA_WITH_UPDATER
  updater::register_update_commands(table);
#endif
  return table;
}

}  // namespace lumra::lib
