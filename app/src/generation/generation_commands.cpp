/*
 * Registers two commands that each build chat messages, send them to the model over the state's
 * long client and clean the reply into a JSON string. Every step that can fail returns its error
 * at once, so a later step works only on a good result. The image command also checks readiness
 * and then takes the state's generation lock, in that order.
 */
#include "generation/generation_commands.h"

#include <mutex>

#include "generation/diagram_code.h"
#include "generation/svg_image.h"
#include "mlx/chat_client.h"

namespace lumra::generation {

void register_image_generation_command(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // Shares the model with the chat: refused at once while it loads, and one
  // generation (a chat turn or an image) talks to it at a time.
  (void)table.add({"generate_image", Task, {{"prompt", Text}, {"style", OptText}, {"aspectRatio", OptText}}},
                  [](dispatch::CommandContext& ctx) -> dispatch::Answer {
                    auto found = ctx.state();
                    if (!found) return fail(found.error());
                    state::AppState& app = **found;
                    auto prompt = ctx.args.text("prompt");
                    auto style = ctx.args.opt_text("style");
                    auto aspect = ctx.args.opt_text("aspectRatio");
                    // Tested before the lock is taken, so a caller is refused without queuing
                    // behind a running generation.
                    if (!app.server_ready.load(std::memory_order_acquire))
                      return fail("Model is still loading. Try again in a moment.");

                    // Held through the request and the clean-up; each return below, failures
                    // included, releases it.
                    std::lock_guard generation(app.generation_lock);
                    // value_or fills in only what the caller left out; an unknown ratio is settled
                    // by canvas_for.
                    const auto messages =
                        svg_messages(prompt, style.value_or("realistic"), canvas_for(aspect.value_or("1:1")));
                    auto reply = mlx::chat_completion_default(*app.long_client, app.chat_backend_url, messages, 0.2f);
                    // Only request errors get this prefix; a reply without a picture passes on the
                    // text from svg_from_reply unchanged.
                    if (!reply) return fail("Image generation failed: " + reply.error());
                    auto svg = svg_from_reply(*reply);
                    if (!svg) return fail(svg.error());
                    return nlohmann::ordered_json(svg_data_url(*svg));
                  });
}

void register_diagram_generation_command(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // No lock and no readiness check: while the model server is down the
  // request fails with the client's own text.
  (void)table.add({"generate_diagram_code", Task, {{"description", Text}}},
                  [](dispatch::CommandContext& ctx) -> dispatch::Answer {
                    auto state = ctx.state();
                    if (!state) return fail(state.error());
                    // 0.3 is the temperature and 1200 the token limit; both reach the server in
                    // the request body.
                    auto reply = mlx::chat_completion(*(*state)->long_client, (*state)->chat_backend_url,
                                                      diagram_code_messages(ctx.args.text("description")), 0.3f, 1200);
                    if (!reply) return fail(reply.error());
                    auto code = diagram_code_from_reply(*reply);
                    if (!code) return fail(code.error());
                    return nlohmann::ordered_json(*code);
                  });
}

}  // namespace lumra::generation
