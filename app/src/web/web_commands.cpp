/*
 * Registers the interface's "web_search" command as a task that hands its text argument to
 * web_search_command and answers the results as JSON, or the error text unchanged.
 */
#include "web/web_commands.h"

#include "web/web_tools.h"

namespace lumra::web {

void register_web_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"web_search", Task, {{"query", Text}}}, [](dispatch::CommandContext& ctx) -> dispatch::Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    auto results = web_search_command(**state, ctx.args.text("query"));
    if (!results) return fail(results.error());
    return to_json(*results);
  });
}

}  // namespace lumra::web
