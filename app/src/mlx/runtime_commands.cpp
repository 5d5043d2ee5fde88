/*
 * Enters two status queries in the dispatcher's table and passes the same table on for the model
 * commands, so one call registers them all.
 */
#include "mlx/runtime_commands.h"

#include "mlx/app_runtime.h"

namespace lumra::mlx {

void register_runtime_commands(dispatch::CommandTable& table) {
  using enum dispatch::Mode;
  (void)table.add({"model_startup_status", Now, {}}, [](dispatch::CommandContext& ctx) -> dispatch::Answer {
    // The state may be unavailable; its error then becomes the command's answer.
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return model_startup_status(**state);
  });
  (void)table.add({"is_model_ready", Now, {}}, [](dispatch::CommandContext& ctx) -> dispatch::Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return is_model_ready(**state);
  });
  register_model_commands(table);
}

}  // namespace lumra::mlx
