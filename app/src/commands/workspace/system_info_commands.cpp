/*
 * Registers two commands that first gather a plain figures struct and then turn it into JSON in a
 * second step. The storage command reaches its store through in_store, so it depends on an open
 * library, while the health command reads the application state directly.
 */
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "commands/workspace/system_info.h"

namespace lumra::workspace {

void register_system_info_commands(dispatch::CommandTable& table) {
  using enum dispatch::Mode;
  (void)table.add({"get_storage_info", Task, {}}, [](CommandContext& ctx) -> Answer {
    auto measured = in_store(ctx, [](store::LocalStore& s) -> Result<StorageFigures> { return measure_storage(s); });
    return answer(measured, [](const StorageFigures& f) { return dynamic_json(storage_info_json(f)); });
  });

  // Needs no library and never fails: what cannot be read shows as 0.
  (void)table.add({"get_system_health", Task, {}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return dynamic_json(system_health_json(read_health(**state)));
  });
}

}  // namespace lumra::workspace
