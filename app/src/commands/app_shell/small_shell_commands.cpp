#include "commands/app_shell/app_info.h"
#include "commands/app_shell/diag_entry.h"
#include "commands/app_shell/register.h"
#include "platform/logging.h"
#include "platform/restart.h"

namespace lumra::app_shell {

using dispatch::Answer;
using dispatch::CommandContext;

void register_diag_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // The diagnostics commands keep nothing: diag_log only checks its entry.
  (void)table.add({"diag_log", Now, {{"entry", Record}}}, [](CommandContext& ctx) -> Answer {
    auto read = read_diag_entry(ctx.args.record("entry"));
    if (!read) return fail(ctx.args.error("entry", read.error()));
    return nullptr;
  });
  (void)table.add({"diag_read", Now, {{"limit", OptU64}}},
                  [](CommandContext&) -> Answer { return nlohmann::ordered_json::array(); });
  (void)table.add({"diag_clear", Now, {}}, [](CommandContext&) -> Answer { return nullptr; });
}

void register_small_shell_commands(dispatch::CommandTable& table) {
  using enum dispatch::Mode;
  // Never answered: the process starts anew in place, without the exit
  // handling (the new start frees the model ports itself). Only a failed
  // exec comes back.
  (void)table.add({"restart_app", Now, {}}, [](CommandContext&) -> Answer {
    log::get("lumra::app_shell")->info("Restarting the application");
    auto restarted = platform::restart_in_place();
    return fail("restart failed: " + restarted.error());
  });
  (void)table.add({"get_app_info", Now, {}}, [](CommandContext&) -> Answer { return app_info(); });
  (void)table.add({"get_current_version", Now, {}}, [](CommandContext&) -> Answer { return version_text(); });
}

}  // namespace lumra::app_shell
