#include "lib/command_families.h"

namespace lumra::lib {

CommandTable build_command_table() {
  CommandTable table;
  // Each command family registers its bodies here with one call, e.g.
  // register_workspace_commands(table). Names without a body answer
  // "Command not available yet: {name}".
  return table;
}

}  // namespace lumra::lib
