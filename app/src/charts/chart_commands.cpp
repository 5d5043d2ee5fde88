#include "charts/chart_commands.h"

#include "charts/chart_config.h"
#include "mlx/chat_client.h"

namespace lumra::charts {

void register_chart_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // No lock and no readiness check: while the model server is down the
  // request fails with the client's own text.
  (void)table.add({"generate_chart_config", Task, {{"description", Text}}},
                  [](dispatch::CommandContext& ctx) -> dispatch::Answer {
                    auto state = ctx.state();
                    if (!state) return fail(state.error());
                    auto reply = mlx::chat_completion(*(*state)->long_client, (*state)->chat_backend_url,
                                                      chart_config_messages(ctx.args.text("description")), 0.3f, 700);
                    if (!reply) return fail(reply.error());
                    auto config = chart_config_from_reply(*reply);
                    if (!config) return fail(config.error());
                    return nlohmann::ordered_json(*config);
                  });
}

}  // namespace lumra::charts
