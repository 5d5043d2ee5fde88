#pragma once
// The image-edit command of the tools' side: `apply_image_edits`.
#include "dispatch/dispatcher.h"

namespace lumra::tools {

void register_image_edit_commands(dispatch::CommandTable& table);

}  // namespace lumra::tools
