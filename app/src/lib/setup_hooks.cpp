#include "lib/setup.h"

#ifdef LUMRA_WITH_MLX
#include "mlx/app_runtime.h"
#endif

namespace lumra::lib {

SetupHooks default_setup_hooks() {
  SetupHooks hooks;
  // The inference runtime plugs its start-up task and watchdog in here,
  // and the updater its start-up check; without them the application runs
  // with the model reported as not ready.
#ifdef LUMRA_WITH_MLX
  hooks.startup_inference_task = mlx::app_startup_inference_task;
  hooks.watchdog = mlx::app_llama_watchdog;
#endif
  return hooks;
}

}  // namespace lumra::lib
