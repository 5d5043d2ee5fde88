// The model download and model file commands in the dispatcher's table.
#include "lib/dispatcher.h"
#include "mlx/model_download.h"
#include "mlx/model_file.h"
#include "mlx/runtime_commands.h"

namespace lumra::mlx {
namespace {

using lib::Answer;
using lib::CommandContext;

Answer null_or(const Status& status) {
  if (!status) return fail(status.error());
  return nullptr;
}

}  // namespace

void register_model_commands(lib::CommandTable& table) {
  (void)table.set("start_model_download", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return null_or(start_model_download(ctx.app, ctx.args.opt_text("url")));
  });
  (void)table.set("get_download_progress", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return get_download_progress(**state);
  });
  (void)table.set("cancel_model_download", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    cancel_model_download(**state);
    return nullptr;
  });
  (void)table.set("check_model_exists", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return check_model_exists((*state)->data_dir);
  });
  (void)table.set("delete_model_file", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return null_or(delete_model_file((*state)->data_dir));
  });
  (void)table.set("get_model_info", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return get_model_info((*state)->data_dir, (*state)->server_ready.load(std::memory_order_acquire));
  });
}

}  // namespace lumra::mlx
