#pragma once
// The command catalogue as a TypeScript module for the interface: every
// command's name and the type of its arguments, so a call with a wrong
// name or argument is caught by the type checker.
#include <span>
#include <string>

#include "dispatch/command_info.h"

namespace lumra::dispatch {

// The module's whole text, in catalogue order.
std::string commands_typescript(std::span<const CommandInfo> catalog);

}  // namespace lumra::dispatch
