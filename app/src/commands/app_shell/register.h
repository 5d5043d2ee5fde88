#pragma once
// The shell's own commands: the interface's small files, and diagnostics,
// identity, version and restart.
#include "lib/dispatcher.h"

namespace lumra::app_shell {

// save_user_data, get_user_data, save_library_items, get_library_items,
// save_image, read_image.
void register_app_files_commands(lib::CommandTable& table);

// diag_log, diag_read, diag_clear, get_app_info, get_current_version,
// restart_app.
void register_small_shell_commands(lib::CommandTable& table);

}  // namespace lumra::app_shell
