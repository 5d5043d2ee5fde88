/*
 * Builds the application state, hands it to the dispatcher and starts the inference start-up, the
 * watchdog and the update check, which share one handle. A hook left empty does nothing.
 */
#include "main/setup.h"

#include <thread>

#include "platform/logging.h"

namespace lumra::main {

Result<state::AppHandle> app_setup(dispatch::Dispatcher& dispatcher, const SetupHooks& hooks) {
  auto built = state::create_app_state(hooks.state_options);
  if (!built) return fail(built.error());
  dispatcher.manage(*built);
  state::AppHandle app = dispatcher.handle();

  std::shared_future<void> startup = app.runtime->blocking.spawn_with_handle([hooks, app] {
    if (hooks.startup_inference_task) hooks.startup_inference_task(app);
  });

  // The hooks are captured by copy, since callers pass a temporary that the detached thread can
  // outlive.
  std::thread([hooks, app] {
    if (hooks.watchdog) hooks.watchdog(app);
  }).detach();

  app.state->inference.hold_startup(startup);  // a handle held before is only released

  app.runtime->workers.spawn([hooks, app] {
    if (hooks.startup_update_check) hooks.startup_update_check(app);
  });

  log::get("lumra::lib")->info("LUMRA AI started");
  return app;
}

}  // namespace lumra::main
