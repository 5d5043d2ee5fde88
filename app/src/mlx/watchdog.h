#pragma once
// The watchdog of the inference stack: checks health periodically once
// start-up has finished and starts a new model server, or a new relay, in
// place of one that stopped answering, each at most once a minute. While
// the relay is down chat is reported not ready.
#include <atomic>

#include "mlx/child_process.h"
#include "mlx/runtime_slots.h"
#include "mlx/stack.h"

namespace lumra::mlx {

// Frees port 8090, starts a model server and waits for it; the stage and
// the relay are left alone. Sets LLAMA_READY on success.
Result<ChildHandle> respawn_llama_server(const StackConfig& config);

// Frees port 8765, starts a relay for the model server's URL and waits for
// it; the stage and the model server are left alone.
Result<ChildHandle> respawn_relay(const StackConfig& config);

// The watchdog thread's body. Runs until `stop` is set (never, in the
// application) and checks it once per period.
void llama_watchdog(const StackConfig& config, RuntimeSlots slots, const std::atomic<bool>* stop = nullptr);

}  // namespace lumra::mlx
