#pragma once
// The process-wide start-up stage and the "model server answered" flag that
// the stack start publishes and `model_startup_status` reports.
#include <atomic>
#include <string_view>

namespace lumra::mlx {

enum class StartupStage { Starting, Loading, Ready, Failed };

std::string_view stage_log_name(StartupStage stage);      // "Loading"
std::string_view stage_command_name(StartupStage stage);  // "loading"

// Stores the stage and logs "Startup stage: {}".
void set_stage(StartupStage stage);
StartupStage startup_status();

// LLAMA_READY: the model server of the latest start or respawn answered its
// health endpoint. Cleared at the start of every stack start.
std::atomic<bool>& llama_ready();

// The watchdog found the relay of the running stack not answering and has
// not brought it back yet; chat is not ready meanwhile. A stack start
// (the stage set to Starting) clears it: it starts a relay of its own.
std::atomic<bool>& relay_down();

}  // namespace lumra::mlx
