#pragma once
// The inference stack: the model server with the model loaded and the relay
// in front of it, started one after the other, each waited for.
#include <filesystem>
#include <mutex>

#include "mlx/child_process.h"
#include "mlx/timings.h"
#include "common/result.h"

namespace lumra::mlx {

// Ports freed before a start and at exit, whatever the port variables say.
inline constexpr uint16_t kFixedLlamaPort = 8090;
inline constexpr uint16_t kFixedRelayPort = 8765;

struct StackConfig {
  std::filesystem::path data_dir;  // the models folder is <data_dir>/models
  RuntimeTimings timings;
};

// Moves the stage Starting -> Loading -> Ready (or Failed) and answers the
// pair once both servers answered their health endpoint. On failure the
// processes it started are killed, the stage records the error text (and
// `retry_follows`, for pollers) and the text is returned for the caller to
// log. A server that exits while it is waited for fails the start at once,
// with the reason from its last error lines.
Result<ServerChildren> spawn_inference_stack(const StackConfig& config, bool retry_follows = false);

// The one lock of stack starts. A starter holds it from the check whether a
// pair is already held until it has stored its own, so the start-up task
// and the start after a model download never run two stacks (each start
// frees the fixed ports, which would kill the other's servers).
std::unique_lock<std::mutex> lock_stack_start();

// Starts the relay (LUMRA_BACKEND_URL = `backend_url`, LUMRA_RLY_PORT =
// 8765) from a trusted location only: the override, the install folder,
// the development base directory (absolute) or PATH.
Result<ChildHandle> spawn_relay(const std::string& backend_url);

}  // namespace lumra::mlx
