#include "updater/hooks.h"

#include <chrono>

#include "dispatch/exit_handling.h"
#include "platform/logging.h"
#include "platform/restart.h"

namespace lumra::updater {

UpdaterHooks with_defaults(UpdaterHooks hooks) {
  if (!hooks.now) {
    hooks.now = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
  if (!hooks.settings) hooks.settings = configured_updater;
  if (!hooks.executable) hooks.executable = platform::started_executable;
  if (!hooks.restart) {
    // As when the event loop ends: the model ports are freed first, then
    // the installed program starts in this process's place.
    hooks.restart = [] {
      log::get("lumra::updater")->info("Restarting into the installed update");
      dispatch::on_exit();
      return platform::restart_in_place();
    };
  }
  return hooks;
}

}  // namespace lumra::updater
