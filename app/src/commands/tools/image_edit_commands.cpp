#include "commands/tools/image_edit_commands.h"

#include "image_ops/apply.h"
#include "image_ops/image_op.h"

namespace lumra::tools {

void register_image_edit_commands(lib::CommandTable& table) {
  // Needs no store: the picture comes with the call and the answer is a
  // PNG data URL.
  (void)table.set("apply_image_edits", [](lib::CommandContext& ctx) -> lib::Answer {
    auto image = ctx.args.text("imageBase64");
    if (!image) return fail(image.error());
    auto operations = ctx.args.record("operations");
    if (!operations) return fail(operations.error());
    auto ops = image_ops::read_image_ops(*operations);
    if (!ops) return fail(ctx.args.error("operations", ops.error()));
    auto url = image_ops::apply_image_edits(*image, *ops);
    if (!url) return fail(url.error());
    return nlohmann::ordered_json(*url);
  });
}

}  // namespace lumra::tools
