#pragma once
// The interface's one-shot generation commands, each registered on its
// own so the catalogue can keep its order.
#include "dispatch/dispatcher.h"

namespace lumra::generation {

// generate_image.
void register_image_generation_command(dispatch::CommandTable& table);

// generate_diagram_code.
void register_diagram_generation_command(dispatch::CommandTable& table);

}  // namespace lumra::generation
