#include "files/file_commands.h"

#include "files/file_ops.h"
#include "files/picked_file.h"

namespace lumra::files {
namespace {

using lib::Answer;
using lib::CommandContext;

// The rule of this process, with the running state's data folder closed too.
Sandbox command_sandbox(const CommandContext& ctx) {
  if (ctx.app.state) return current_sandbox({ctx.app.state->data_dir});
  return current_sandbox();
}

}  // namespace

void register_file_commands(lib::CommandTable& table) {
  (void)table.set("list_directory", [](CommandContext& ctx) -> Answer {
    auto path = ctx.args.text("path");
    if (!path) return fail(path.error());
    auto entries = list_directory(command_sandbox(ctx), *path);
    if (!entries) return fail(entries.error());
    return to_json(*entries);
  });

  (void)table.set("find_files", [](CommandContext& ctx) -> Answer {
    auto directory = ctx.args.text("directory");
    if (!directory) return fail(directory.error());
    auto pattern = ctx.args.opt_text("pattern");
    if (!pattern) return fail(pattern.error());
    auto extensions = ctx.args.opt_texts("extensions");
    if (!extensions) return fail(extensions.error());
    auto entries = find_files(command_sandbox(ctx), *directory, *pattern, *extensions);
    if (!entries) return fail(entries.error());
    return to_json(*entries);
  });

  (void)table.set("read_file", [](CommandContext& ctx) -> Answer {
    auto path = ctx.args.text("path");
    if (!path) return fail(path.error());
    auto max_bytes = ctx.args.opt_u64("maxBytes");
    if (!max_bytes) return fail(max_bytes.error());
    auto file = read_file(command_sandbox(ctx), *path, max_bytes->value_or(kDefaultReadLimit));
    if (!file) return fail(file.error());
    return nlohmann::ordered_json(to_json(*file));
  });

  (void)table.set("extract_file_text", [](CommandContext& ctx) -> Answer {
    auto bytes = ctx.args.text("bytesBase64");
    if (!bytes) return fail(bytes.error());
    auto file_name = ctx.args.text("fileName");
    if (!file_name) return fail(file_name.error());
    auto text = picked_file_text(*bytes, *file_name);
    if (!text) return fail(text.error());
    nlohmann::ordered_json out;
    out["text"] = std::move(*text);
    return out;
  });
}

}  // namespace lumra::files
