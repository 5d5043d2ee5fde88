#pragma once
// The model-server watchdog: checks health periodically once start-up has
// finished and starts a new model server in place of one that stopped
// answering. The relay is neither checked nor restarted.
#include <atomic>

#include "mlx/child_process.h"
#include "mlx/runtime_slots.h"
#include "mlx/stack.h"

namespace lumra::mlx {

// Frees port 8090, starts a model server and waits for it; the stage and
// the relay are left alone. Sets LLAMA_READY on success.
Result<ChildHandle> respawn_llama_server(const StackConfig& config);

// The watchdog thread's body. Runs until `stop` is set (never, in the
// application) and checks it once per period.
void llama_watchdog(const StackConfig& config, RuntimeSlots slots, const std::atomic<bool>* stop = nullptr);

}  // namespace lumra::mlx
