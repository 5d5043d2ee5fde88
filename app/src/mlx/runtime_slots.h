#pragma once
// What the start-up task and the watchdog share with the rest of the
// application: the ready flag and the slot of the two server processes.
// The application state provides them (see app_runtime.h); tests give
// their own.
#include <atomic>
#include <functional>

#include "mlx/child_process.h"

namespace lumra::mlx {

struct RuntimeSlots {
  // Start-up, warm-up included, has finished. Set with release ordering.
  std::atomic<bool>* server_ready = nullptr;
  // Stores the pair after a successful stack start; false when the slot
  // cannot be used (the task then ends without setting the ready flag).
  std::function<bool(const ServerChildren&)> store_children;
  // Puts a respawned model server in place of the held one; when no pair
  // is held the new process runs on untracked.
  std::function<void(const ChildHandle&)> replace_model_server;
  // True when a pair is held already (a start after a model download got
  // there first); empty counts as none held.
  std::function<bool()> children_held;
  // Puts a relay the watchdog started again in place of the held one.
  std::function<void(const ChildHandle&)> replace_relay;
};

}  // namespace lumra::mlx
