#pragma once
// The process-wide start-up stage and the "model server answered" flag that
// the stack start publishes and `model_startup_status` reports.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::mlx {

enum class StartupStage { Starting, Loading, Ready, Failed };

std::string_view stage_log_name(StartupStage stage);      // "Loading"
std::string_view stage_command_name(StartupStage stage);  // "loading"

// Stores the stage and logs "Startup stage: {}". Any stage but Failed
// clears the failure below.
void set_stage(StartupStage stage);
StartupStage startup_status();

// Why the latest start failed, and whether another attempt follows (the
// stage then stays Failed through the pause, so pollers see it).
struct StartupFailure {
  std::string reason;
  bool will_retry = false;
};
// Moves to Failed with its reason, as one change.
void set_stage_failed(StartupFailure failure);
// The failure while the stage is Failed.
std::optional<StartupFailure> startup_failure();

// LLAMA_READY: the model server of the latest start or respawn answered its
// health endpoint. Cleared at the start of every stack start.
std::atomic<bool>& llama_ready();

// The watchdog found the relay of the running stack not answering and has
// not brought it back yet; chat is not ready meanwhile. A stack start
// (the stage set to Starting) clears it: it starts a relay of its own.
std::atomic<bool>& relay_down();

}  // namespace lumra::mlx
