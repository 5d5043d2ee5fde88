#pragma once
// The command table with every command family's commands, and the
// application's catalogue built from it.
#include <memory>
#include <span>
#include <string_view>

#include "dispatch/dispatcher.h"
#include "main/window_commands.h"

namespace lumra::main {

// The window commands act through `window`; a run without a window keeps
// the default, which lends none.
dispatch::CommandTable build_command_table(std::shared_ptr<const WindowLink> window = std::make_shared<WindowLink>());

// Every declaration of the table above, in the order of its families.
std::span<const dispatch::CommandInfo> command_catalog();

// The declaration of `name` (byte-exact), or nullptr.
const dispatch::CommandInfo* find_command_info(std::string_view name);

}  // namespace lumra::main
