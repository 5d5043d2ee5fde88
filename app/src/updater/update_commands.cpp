/*
 * Registers the update commands and starts the check at application start. Each handler first gets
 * the state from its context and answers with the error if there is none, then calls the updater
 * function and turns its result into an answer.
 */
#include "updater/check.h"
#include "updater/install_update.h"
#include "updater/register.h"

namespace lumra::updater {

using dispatch::Answer;
using dispatch::CommandContext;

void register_update_commands(dispatch::CommandTable& table, UpdaterHooks given) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // Defaults are filled in once, and the handlers keep their own copies because they outlive this
  // call.
  const UpdaterHooks hooks = with_defaults(std::move(given));
  (void)table.add({"check_for_updates", Task, {}}, [hooks](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    auto found = check_for_updates(**state, hooks);
    if (!found) return fail(found.error());
    // Finding no update is a success with a null answer, distinct from the failed check above.
    if (!*found) return nullptr;
    return update_json(**found);
  });
  (void)table.add({"dismiss_update", Task, {{"version", Text}}}, [hooks](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    dismiss_update(**state, ctx.args.text("version"), hooks);
    return nullptr;
  });
  (void)table.add({"get_pending_update", Now, {}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    auto taken = take_pending_update(**state);
    if (!taken) return nullptr;
    return update_json(*taken);
  });
  (void)table.add({"install_update", Task, {}}, [hooks](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    // Never answered on success: the process restarts into the update.
    if (auto installed = install_update(**state, hooks); !installed) return fail(installed.error());
    return nullptr;
  });
}

void app_startup_update_check(state::AppHandle app) {
  // A handle without a state skips the check silently.
  if (!app.state) return;
  startup_check(*app.state, with_defaults({}));
}

}  // namespace lumra::updater
