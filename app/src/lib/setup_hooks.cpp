#include "lib/setup.h"

namespace lumra::lib {

SetupHooks default_setup_hooks() {
  SetupHooks hooks;
  // The inference runtime plugs its start-up task and watchdog in here,
  // and the updater its start-up check; without them the application runs
  // with the model reported as not ready.
  return hooks;
}

}  // namespace lumra::lib
