/*
 * Holds the start-up stage and the failure reason behind one mutex, so set_stage_failed changes
 * both in a single step for readers. The two flags are atomics of their own outside that mutex,
 * and a reader may see them change slightly before or after the stage. Log lines are written after
 * the lock is released.
 */
#include "mlx/stage.h"

#include "mlx/log.h"

#include <mutex>

namespace lumra::mlx {
namespace {

std::mutex stage_mutex;
StartupStage current_stage = StartupStage::Starting;
std::optional<StartupFailure> current_failure;

}  // namespace

std::string_view stage_log_name(StartupStage stage) {
  switch (stage) {
    case StartupStage::Starting: return "Starting";
    case StartupStage::Loading: return "Loading";
    case StartupStage::Ready: return "Ready";
    case StartupStage::Failed: return "Failed";
  }
  return "Starting";
}

std::string_view stage_command_name(StartupStage stage) {
  switch (stage) {
    case StartupStage::Starting: return "starting";
    case StartupStage::Loading: return "loading";
    case StartupStage::Ready: return "ready";
    case StartupStage::Failed: return "failed";
  }
  return "starting";
}

void set_stage(StartupStage stage) {
  {
    std::lock_guard<std::mutex> guard(stage_mutex);
    current_stage = stage;
    // Moving to Failed through this function keeps whatever failure is stored; a new reason comes
    // in through set_stage_failed.
    if (stage != StartupStage::Failed) current_failure.reset();
  }
  // Only Starting clears the flag; Loading and Ready leave it as it is.
  if (stage == StartupStage::Starting) relay_down().store(false);
  logger()->info("Startup stage: {}", stage_log_name(stage));
}

void set_stage_failed(StartupFailure failure) {
  {
    std::lock_guard<std::mutex> guard(stage_mutex);
    current_stage = StartupStage::Failed;
    current_failure = std::move(failure);
  }
  logger()->info("Startup stage: {}", stage_log_name(StartupStage::Failed));
}

std::optional<StartupFailure> startup_failure() {
  std::lock_guard<std::mutex> guard(stage_mutex);
  if (current_stage != StartupStage::Failed) return std::nullopt;
  // The copy is made before the guard releases the mutex, so a concurrent stage change cannot
  // alter it midway.
  return current_failure;
}

StartupStage startup_status() {
  std::lock_guard<std::mutex> guard(stage_mutex);
  return current_stage;
}

std::atomic<bool>& llama_ready() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::atomic<bool>& relay_down() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace lumra::mlx
