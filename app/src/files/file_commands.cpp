/*
 * Connects the file operations to the command table. Each body reads its arguments, which the
 * dispatcher has checked by then, calls one operation and passes on its error text or its result
 * as JSON. The three sandboxed commands build a new Sandbox for each call, so overlapping tasks
 * share none.
 */
#include "files/file_commands.h"

#include "files/file_ops.h"
#include "files/picked_file.h"

namespace lumra::files {
namespace {

using dispatch::Answer;
using dispatch::CommandContext;

// The rule of this process, with the running state's data folder closed too.
Sandbox command_sandbox(const CommandContext& ctx) {
  // Without a managed state there is no data folder to close, and the command still runs under the
  // general rule.
  if (ctx.app.state) return current_sandbox({ctx.app.state->data_dir});
  return current_sandbox();
}

}  // namespace

void register_file_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"find_files", Task, {{"directory", Text}, {"pattern", OptText}, {"extensions", OptTexts}}},
                  [](CommandContext& ctx) -> Answer {
                    auto entries = find_files(command_sandbox(ctx), ctx.args.text("directory"),
                                              ctx.args.opt_text("pattern"), ctx.args.opt_texts("extensions"));
                    if (!entries) return fail(entries.error());
                    return to_json(*entries);
                  });

  (void)table.add({"list_directory", Task, {{"path", Text}}}, [](CommandContext& ctx) -> Answer {
    auto entries = list_directory(command_sandbox(ctx), ctx.args.text("path"));
    if (!entries) return fail(entries.error());
    return to_json(*entries);
  });

  (void)table.add({"read_file", Task, {{"path", Text}, {"maxBytes", OptU64}}}, [](CommandContext& ctx) -> Answer {
    // A maxBytes that is left out or null becomes kDefaultReadLimit, 100000.
    auto file = read_file(command_sandbox(ctx), ctx.args.text("path"),
                          ctx.args.opt_u64("maxBytes").value_or(kDefaultReadLimit));
    if (!file) return fail(file.error());
    // to_json gives a plain json object here, while an Answer holds an ordered one, hence the
    // conversion.
    return nlohmann::ordered_json(to_json(*file));
  });

  (void)table.add({"extract_file_text", Task, {{"bytesBase64", Text}, {"fileName", Text}}},
                  [](CommandContext& ctx) -> Answer {
                    // No sandbox is involved, as the content arrives in the call and no path is
                    // opened by this body.
                    auto text = picked_file_text(ctx.args.text("bytesBase64"), ctx.args.text("fileName"));
                    if (!text) return fail(text.error());
                    nlohmann::ordered_json out;
                    out["text"] = std::move(*text);
                    return out;
                  });
}

}  // namespace lumra::files
