#pragma once
// The runtime's synchronous commands in the dispatcher's table.
#include "dispatch/dispatcher.h"

namespace lumra::mlx {

// Registers `model_startup_status` and `is_model_ready` (both only read)
// and the model commands below.
void register_runtime_commands(dispatch::CommandTable& table);

// The model download (`start_model_download`, `get_download_progress`,
// `cancel_model_download`) and the model file (`check_model_exists`,
// `delete_model_file`, `get_model_info`).
void register_model_commands(dispatch::CommandTable& table);

}  // namespace lumra::mlx
