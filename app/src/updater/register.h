#pragma once
// The update commands (check_for_updates, dismiss_update,
// get_pending_update, install_update) and the start-up check that setup
// runs.
#include "dispatch/dispatcher.h"
#include "state/app_handle.h"
#include "updater/hooks.h"

namespace lumra::updater {

// Empty hooks take the product's defaults.
void register_update_commands(dispatch::CommandTable& table, UpdaterHooks hooks = {});

// The setup step's start-up update check.
void app_startup_update_check(state::AppHandle app);

}  // namespace lumra::updater
