#pragma once
// The runtime's synchronous commands in the dispatcher's table.
#include "lib/dispatcher.h"

namespace lumra::mlx {

// Registers `model_startup_status` and `is_model_ready`; both only read.
void register_runtime_commands(lib::CommandTable& table);

}  // namespace lumra::mlx
