#pragma once
// The interface's web search command.
#include "lib/dispatcher.h"

namespace lumra::web {

void register_web_commands(lib::CommandTable& table);

}  // namespace lumra::web
