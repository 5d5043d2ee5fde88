#include "mlx/runtime_commands.h"

#include "mlx/app_runtime.h"

namespace lumra::mlx {

void register_runtime_commands(lib::CommandTable& table) {
  (void)table.set("model_startup_status", [](lib::CommandContext& ctx) -> lib::Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return model_startup_status(**state);
  });
  (void)table.set("is_model_ready", [](lib::CommandContext& ctx) -> lib::Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return is_model_ready(**state);
  });
  register_model_commands(table);
}

}  // namespace lumra::mlx
