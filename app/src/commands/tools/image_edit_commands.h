#pragma once
// The image-edit command of the tools' side: `apply_image_edits`.
#include "lib/dispatcher.h"

namespace lumra::tools {

void register_image_edit_commands(lib::CommandTable& table);

}  // namespace lumra::tools
