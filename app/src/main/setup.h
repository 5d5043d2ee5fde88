#pragma once
// The setup step: builds the state, puts it under management and starts
// the background work beside the interface, in this order: the inference
// start-up task (blocking pool), the model-server watchdog (own thread),
// the start-up update check (worker pool).
#include <functional>
#include <future>

#include "dispatch/dispatcher.h"
#include "state/app_handle.h"
#include "state/app_state.h"
#include "common/result.h"

namespace lumra::main {

struct SetupHooks {
  state::AppStateOptions state_options;
  // Body of the inference start-up task, run on the blocking pool.
  std::function<void(state::AppHandle)> startup_inference_task;
  // Body of the model-server watchdog thread; runs for the process's life.
  std::function<void(state::AppHandle)> watchdog;
  // Body of the start-up update check, run detached on the worker pool.
  std::function<void(state::AppHandle)> startup_update_check;
};

// The hooks of this build: the inference runtime's and the updater's
// bodies where they are part of it, no-ops otherwise.
SetupHooks default_setup_hooks();

// Imports a legacy "graphics.json" of `data_dir` into the store's
// spreadsheets (the default legacy_import of the state options).
void import_legacy_spreadsheets(const store::LocalStore& store, const std::filesystem::path& data_dir);

// Runs the setup step; fails only when the state cannot be built.
Result<state::AppHandle> app_setup(dispatch::Dispatcher& dispatcher, const SetupHooks& hooks);

}  // namespace lumra::main
