#include "updater/check.h"
#include "updater/install_update.h"
#include "updater/register.h"

namespace lumra::updater {

using lib::Answer;
using lib::CommandContext;

void register_update_commands(lib::CommandTable& table, UpdaterHooks given) {
  const UpdaterHooks hooks = with_defaults(std::move(given));
  (void)table.set("check_for_updates", [hooks](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    auto found = check_for_updates(**state, hooks);
    if (!found) return fail(found.error());
    if (!*found) return nullptr;
    return update_json(**found);
  });
  (void)table.set("dismiss_update", [hooks](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    dismiss_update(**state, ctx.args.text("version"), hooks);
    return nullptr;
  });
  (void)table.set("get_pending_update", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    auto taken = take_pending_update(**state);
    if (!taken) return nullptr;
    return update_json(*taken);
  });
  (void)table.set("install_update", [hooks](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    // Never answered on success: the process restarts into the update.
    if (auto installed = install_update(**state, hooks); !installed) return fail(installed.error());
    return nullptr;
  });
}

void app_startup_update_check(state::AppHandle app) {
  if (!app.state) return;
  startup_check(*app.state, with_defaults({}));
}

}  // namespace lumra::updater
