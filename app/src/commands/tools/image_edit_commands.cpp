#include "commands/tools/image_edit_commands.h"

#include "image_ops/apply.h"
#include "image_ops/image_op.h"

namespace lumra::tools {

void register_image_edit_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // Needs no store: the picture comes with the call and the answer is a
  // PNG data URL.
  (void)table.add({"apply_image_edits", Task, {{"imageBase64", Text}, {"operations", Record}}},
                  [](dispatch::CommandContext& ctx) -> dispatch::Answer {
                    // The list's shape is the image module's to check.
                    auto ops = image_ops::read_image_ops(ctx.args.record("operations"));
                    if (!ops) return fail(ctx.args.error("operations", ops.error()));
                    auto url = image_ops::apply_image_edits(ctx.args.text("imageBase64"), *ops);
                    if (!url) return fail(url.error());
                    return nlohmann::ordered_json(*url);
                  });
}

}  // namespace lumra::tools
