#pragma once
// The application's 96 commands: name, mode and declared arguments, in
// the order in which the arguments are taken. The dispatcher checks the
// declared arguments before a body runs, so every command reports a wrong
// argument the same way.
#include <span>
#include <string_view>
#include <vector>

#include "lib/args.h"

namespace lumra::lib {

// Now: answered on the thread that delivers the call, one at a time.
// Task: run on the worker pool; calls may overlap and finish in any order.
enum class Mode { Now, Task };

struct CommandInfo {
  std::string_view name;
  Mode mode;
  std::vector<ArgDecl> args;
};

std::span<const CommandInfo> command_catalog();

// The entry for `name` (byte-exact), or nullptr.
const CommandInfo* find_command_info(std::string_view name);

}  // namespace lumra::lib
