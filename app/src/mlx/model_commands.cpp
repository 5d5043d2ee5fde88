// The model download and model file commands in the dispatcher's table.
#include "dispatch/dispatcher.h"
#include "mlx/model_download.h"
#include "mlx/model_file.h"
#include "mlx/runtime_commands.h"

namespace lumra::mlx {
namespace {

using dispatch::Answer;
using dispatch::CommandContext;

// Adapts a Status to the table's Answer: success has no value to report and becomes null, and a
// failure keeps its error text.
Answer null_or(const Status& status) {
  if (!status) return fail(status.error());
  return nullptr;
}

}  // namespace

// Each handler asks for the state first and answers with that error when there is none.
// start_model_download returns only once the download has ended and is entered as Task; the quick
// commands are entered as Now.
void register_model_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"start_model_download", Task, {{"url", OptText}}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    // `state` serves only as a check here: the download takes the whole app handle, which it needs
    // to start the server afterwards.
    return null_or(start_model_download(ctx.app, ctx.args.opt_text("url")));
  });
  (void)table.add({"get_download_progress", Now, {}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return get_download_progress(**state);
  });
  (void)table.add({"cancel_model_download", Now, {}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    cancel_model_download(**state);
    // Null even when no download was running, as the cancel reports nothing back.
    return nullptr;
  });
  (void)table.add({"check_model_exists", Now, {}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return check_model_exists((*state)->data_dir);
  });
  (void)table.add({"delete_model_file", Now, {}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return null_or(delete_model_file((*state)->data_dir));
  });
  (void)table.add({"get_model_info", Now, {}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return get_model_info((*state)->data_dir, (*state)->server_ready.load(std::memory_order_acquire));
  });
}

}  // namespace lumra::mlx
