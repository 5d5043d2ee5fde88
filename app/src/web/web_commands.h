#pragma once
// The interface's web search command.
#include "dispatch/dispatcher.h"

namespace lumra::web {

void register_web_commands(dispatch::CommandTable& table);

}  // namespace lumra::web
