#pragma once
// The install_update command's body: check the feed again, download,
// verify and install what it offers now, report each step with
// "update-status", then restart into it.
#include "state/app_state.h"
#include "common/result.h"
#include "updater/hooks.h"

namespace lumra::updater {

inline constexpr const char* kAlreadyInProgress = "Update already in progress";

// The product's restart does not return; what comes back is a failure (the
// text the command answers) or, with a test's restart hook, success. A
// second call while one runs is refused.
Status install_update(state::AppState& state, const UpdaterHooks& hooks);

}  // namespace lumra::updater
