#include "commands/app_shell/app_info.h"
#include "commands/app_shell/diag_entry.h"
#include "commands/app_shell/register.h"
#include "platform/logging.h"
#include "platform/restart.h"

namespace lumra::app_shell {

using lib::Answer;
using lib::CommandContext;

void register_small_shell_commands(lib::CommandTable& table) {
  // The diagnostics commands keep nothing: diag_log only checks its entry.
  (void)table.set("diag_log", [](CommandContext& ctx) -> Answer {
    auto read = read_diag_entry(ctx.args.record("entry"));
    if (!read) return fail(ctx.args.error("entry", read.error()));
    return nullptr;
  });
  (void)table.set("diag_read", [](CommandContext&) -> Answer { return nlohmann::ordered_json::array(); });
  (void)table.set("diag_clear", [](CommandContext&) -> Answer { return nullptr; });
  (void)table.set("get_app_info", [](CommandContext&) -> Answer { return app_info(); });
  (void)table.set("get_current_version", [](CommandContext&) -> Answer { return version_text(); });
  // Never answered: the process starts anew in place, without the exit
  // handling (the new start frees the model ports itself). Only a failed
  // exec comes back.
  (void)table.set("restart_app", [](CommandContext&) -> Answer {
    log::get("lumra::app_shell")->info("Restarting the application");
    auto restarted = platform::restart_in_place();
    return fail("restart failed: " + restarted.error());
  });
}

}  // namespace lumra::app_shell
