/*
 * Registers six commands that keep the interface's small files in the data directory of the
 * managed state. Each body is wrapped by in_data_dir, which looks up the state and hands its
 * directory on; the file work is done by the functions of app_files.h. The two JSON saves answer
 * null, save_image the new id and path, and the reads answer the content. A failure below is
 * passed on as the command's error.
 */
#include "commands/app_shell/app_files.h"
#include "commands/app_shell/register.h"

namespace lumra::app_shell {
namespace {

using dispatch::Answer;
using dispatch::CommandContext;

// The body with the data directory of the managed state.
template <class F>
dispatch::Handler in_data_dir(F body) {
  // The lookup runs at each call, not at registration, so the table can be filled before the
  // dispatcher has a state. Without a state the body is not run.
  return [body](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return body(ctx, (*state)->data_dir);
  };
}

Answer null_or_error(const Status& status) {
  if (!status) return fail(status.error());
  // Success becomes JSON null, which is still an answer and not an error.
  return nullptr;
}

}  // namespace

void register_app_files_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"save_user_data", Now, {{"data", Json}}},
                  in_data_dir([](CommandContext& ctx, const std::filesystem::path& dir) -> Answer {
                    return null_or_error(save_user_data(dir, ctx.args.json("data")));
                  }));
  (void)table.add(
      {"get_user_data", Now, {}},
      in_data_dir([](CommandContext&, const std::filesystem::path& dir) -> Answer { return get_user_data(dir); }));
  (void)table.add(
      {"get_library_items", Now, {}},
      in_data_dir([](CommandContext&, const std::filesystem::path& dir) -> Answer { return get_library_items(dir); }));
  (void)table.add({"save_library_items", Now, {{"items", Jsons}}},
                  in_data_dir([](CommandContext& ctx, const std::filesystem::path& dir) -> Answer {
                    return null_or_error(save_library_items(dir, ctx.args.jsons("items")));
                  }));
  (void)table.add({"save_image", Now, {{"bytesBase64", Text}, {"extension", Text}}},
                  in_data_dir([](CommandContext& ctx, const std::filesystem::path& dir) -> Answer {
                    auto saved = save_image(dir, ctx.args.text("bytesBase64"), ctx.args.text("extension"));
                    if (!saved) return fail(saved.error());
                    // An ordered object keeps insertion order, so `id` comes before `path`.
                    nlohmann::ordered_json out;
                    out["id"] = saved->id;
                    out["path"] = saved->path;
                    return out;
                  }));
  (void)table.add({"read_image", Now, {{"path", Text}}},
                  in_data_dir([](CommandContext& ctx, const std::filesystem::path& dir) -> Answer {
                    auto bytes = read_image(dir, ctx.args.text("path"));
                    if (!bytes) return fail(bytes.error());
                    // One number per byte: the bytes 00 7F 80 FF become [0,127,128,255].
                    return byte_array_json(*bytes);
                  }));
}

}  // namespace lumra::app_shell
