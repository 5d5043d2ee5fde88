#include "lib/command_families.h"

#include <memory>

#include "lib/window_commands.h"

#ifdef LUMRA_WITH_MLX
#include "mlx/runtime_commands.h"
#endif
#ifdef LUMRA_WITH_WORKSPACE_COMMANDS
#include "commands/workspace/register.h"
#endif
#ifdef LUMRA_WITH_FILES_COMMANDS
#include "files/file_commands.h"
#endif
#ifdef LUMRA_WITH_WEB_COMMANDS
#include "web/web_commands.h"
#endif
#ifdef LUMRA_WITH_CHARTS_COMMANDS
#include "charts/chart_commands.h"
#endif
#ifdef LUMRA_WITH_GENERATION_COMMANDS
#include "generation/generation_commands.h"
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
#ifdef LUMRA_WITH_FILES_COMMANDS
  files::register_file_commands(table);
#endif
#ifdef LUMRA_WITH_WEB_COMMANDS
  web::register_web_commands(table);
#endif
#ifdef LUMRA_WITH_CHARTS_COMMANDS
  charts::register_chart_commands(table);
#endif
#ifdef LUMRA_WITH_GENERATION_COMMANDS
  generation::register_generation_commands(table);
#endif
  return table;
}

}  // namespace lumra::lib
