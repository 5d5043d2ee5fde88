#pragma once
// The shell's own commands: the interface's small files, and diagnostics,
// identity, version and restart.
#include "dispatch/dispatcher.h"

namespace lumra::app_shell {

// The interface's small files: user data, library items and images.
void register_app_files_commands(dispatch::CommandTable& table);

// The diagnostics commands.
void register_diag_commands(dispatch::CommandTable& table);

// Identity, version and restart.
void register_small_shell_commands(dispatch::CommandTable& table);

}  // namespace lumra::app_shell
