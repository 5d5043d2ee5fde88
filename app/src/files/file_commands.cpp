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
    auto entries = list_directory(command_sandbox(ctx), ctx.args.text("path"));
    if (!entries) return fail(entries.error());
    return to_json(*entries);
  });

  (void)table.set("find_files", [](CommandContext& ctx) -> Answer {
    auto entries = find_files(command_sandbox(ctx), ctx.args.text("directory"), ctx.args.opt_text("pattern"),
                              ctx.args.opt_texts("extensions"));
    if (!entries) return fail(entries.error());
    return to_json(*entries);
  });

  (void)table.set("read_file", [](CommandContext& ctx) -> Answer {
    auto file = read_file(command_sandbox(ctx), ctx.args.text("path"),
                          ctx.args.opt_u64("maxBytes").value_or(kDefaultReadLimit));
    if (!file) return fail(file.error());
    return nlohmann::ordered_json(to_json(*file));
  });

  (void)table.set("extract_file_text", [](CommandContext& ctx) -> Answer {
    auto text = picked_file_text(ctx.args.text("bytesBase64"), ctx.args.text("fileName"));
    if (!text) return fail(text.error());
    nlohmann::ordered_json out;
    out["text"] = std::move(*text);
    return out;
  });
}

}  // namespace lumra::files
