#pragma once
// What the update check and install take from the world, so tests can set
// the clock, the feed and what a restart does. The defaults are the
// product's.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "common/result.h"
#include "updater/settings.h"

namespace lumra::updater {

struct UpdaterHooks {
  std::function<std::int64_t()> now;                       // Unix seconds (system clock)
  std::function<Result<UpdaterSettings>()> settings;       // configured_updater()
  std::function<std::filesystem::path()> executable;       // the executable the process started from
  // After an install: the exit handling, then a restart in place. Returns
  // only when the restart failed.
  std::function<Status()> restart;
  std::chrono::milliseconds restart_delay{500};
};

// Hooks with every empty member filled with the product's default.
UpdaterHooks with_defaults(UpdaterHooks hooks);

}  // namespace lumra::updater
