#pragma once
// What a command declares beside its body: its name, its mode and its
// arguments in the order in which they are taken. The dispatcher checks
// the declared arguments before a body runs, so every command reports a
// wrong argument the same way.
#include <string_view>
#include <vector>

#include "dispatch/args.h"

namespace lumra::dispatch {

// Now: answered on the thread that delivers the call, one at a time.
// Task: run on the worker pool; calls may overlap and finish in any order.
enum class Mode { Now, Task };

struct CommandInfo {
  std::string_view name;
  Mode mode;
  std::vector<ArgDecl> args;
};

}  // namespace lumra::dispatch
