#include "commands/app_shell/app_files.h"
#include "commands/app_shell/register.h"

namespace lumra::app_shell {
namespace {

using lib::Answer;
using lib::CommandContext;

// The body with the data directory of the managed state.
template <class F>
lib::Handler in_data_dir(F body) {
  return [body](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return body(ctx, (*state)->data_dir);
  };
}

Answer null_or_error(const Status& status) {
  if (!status) return fail(status.error());
  return nullptr;
}

}  // namespace

void register_app_files_commands(lib::CommandTable& table) {
  (void)table.set("save_user_data", in_data_dir([](CommandContext& ctx, const std::filesystem::path& dir) -> Answer {
                    auto data = ctx.args.json("data");
                    if (!data) return fail(data.error());
                    return null_or_error(save_user_data(dir, *data));
                  }));
  (void)table.set("get_user_data", in_data_dir([](CommandContext&, const std::filesystem::path& dir) -> Answer {
                    return get_user_data(dir);
                  }));
  (void)table.set("save_library_items",
                  in_data_dir([](CommandContext& ctx, const std::filesystem::path& dir) -> Answer {
                    auto items = ctx.args.jsons("items");
                    if (!items) return fail(items.error());
                    return null_or_error(save_library_items(dir, *items));
                  }));
  (void)table.set("get_library_items", in_data_dir([](CommandContext&, const std::filesystem::path& dir) -> Answer {
                    return get_library_items(dir);
                  }));
  (void)table.set("save_image", in_data_dir([](CommandContext& ctx, const std::filesystem::path& dir) -> Answer {
                    auto bytes = ctx.args.text("bytesBase64");
                    if (!bytes) return fail(bytes.error());
                    auto extension = ctx.args.text("extension");
                    if (!extension) return fail(extension.error());
                    auto saved = save_image(dir, *bytes, *extension);
                    if (!saved) return fail(saved.error());
                    nlohmann::ordered_json out;
                    out["id"] = saved->id;
                    out["path"] = saved->path;
                    return out;
                  }));
  (void)table.set("read_image", in_data_dir([](CommandContext& ctx, const std::filesystem::path& dir) -> Answer {
                    auto path = ctx.args.text("path");
                    if (!path) return fail(path.error());
                    auto bytes = read_image(dir, *path);
                    if (!bytes) return fail(bytes.error());
                    return byte_array_json(*bytes);
                  }));
}

}  // namespace lumra::app_shell
