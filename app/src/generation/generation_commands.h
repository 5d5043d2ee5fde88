#pragma once
// The interface's one-shot generation commands: generate_diagram_code and
// generate_image.
#include "lib/dispatcher.h"

namespace lumra::generation {

void register_generation_commands(lib::CommandTable& table);

}  // namespace lumra::generation
